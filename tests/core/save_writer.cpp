// The crash test's child: the game's start (clean-up of interrupted saves, then the load) and its save
// path, saving a new record as fast as the disk allows until it has made the saves asked for or is killed.
//   tolva_save_writer DATA_DIR SAVES      (SAVES 0: until killed)

#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/log.hpp"
#include "save_writer_record.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    using namespace tolva;
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolva_save_writer DATA_DIR SAVES\n");
        return 2;
    }
    Debug::SetSink([](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        }
    });
    const long saves = std::strtol(argv[2], nullptr, 10);
    Application::SetPersistentDataPath(argv[1]);
    RemoveInterruptedWriteLeftovers(Application::persistentDataPath(), ProcessStartTime());
    Tolva_SaveLoad::LoadProgress();
    // Tells the test that the start is over and the saves begin.
    std::fputc('+', stdout);
    std::fflush(stdout);
    SaveData& record = SaveData::Instance();
    for (long n = 0; saves <= 0 || n < saves; ++n) {
        test::FillFromCoins(record, record.Coins + 1);
        Tolva_SaveLoad::SaveProgress();
        BackgroundWriter::Shared().Flush();
    }
    return 0;
}
