#pragma once

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva::test {

// A fresh engine and data folder with the game's singletons back at their defaults.
class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
    }
    ~CoreTest() override {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
    }
    std::filesystem::path savePath() const { return world.dataDir() / "SavedGame.json"; }

    TestWorld world;
};

} // namespace tolva::test
