/*
 * Runs a StaticBatcher over hand-made draw items and checks which of them it merges and which it
 * hands back as loose. Pieces plays the part of the renderer: it keeps the item list, moves items
 * and passes a rising frame number with each update. Settling is counted in frames, so the tests
 * run up to kSettleFrames and a little beyond it before they expect batches. Loose results are
 * indices into the item list, not renderer ids.
 */
#include "render/static_batcher.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolva {
namespace {

// Spans 0 to 1 in x and y and is flat in z, which is where the half-unit centre and extents set in
// Move come from.
MeshPtr Triangle() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->triangles() = {0, 1, 2};
    mesh->RecalculateBounds();
    return mesh;
}

// The items hold pointers into this object's own materials array, so it has to stay in place and
// outlive their use; a copy's items would still point at the original's materials. They also share
// one mesh, so a change to it touches every piece.
class Pieces {
public:
    Pieces() : mesh(Triangle()) {
        for (int m = 0; m < 3; ++m) {
            materials[m] = Material("m" + std::to_string(m), Color(0.2f * static_cast<float>(m), 0.5f, 0.5f));
        }
        materials[3] = Material("glass", Color(1, 1, 1, 0.4f));
    }

    // The reference returned points into the items vector and may dangle after the next Add. Ids
    // follow the list size, so adding after a removal at the end would hand out the same id again.
    DrawItem& Add(int material, Vector3 at, int layer = 0) {
        DrawItem item;
        item.rendererId = static_cast<std::uint64_t>(items.size() + 1);
        item.mesh = mesh;
        item.material = &materials[material];
        item.key = KeyOf(materials[material]);
        item.layer = layer;
        items.push_back(item);
        Move(items.size() - 1, at);
        return items.back();
    }
    void Move(std::size_t index, Vector3 at) {
        items[index].model = Matrix4x4::TRS(at, Quaternion::identity(), Vector3::one());
        items[index].bounds = {at + Vector3{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    }
    // Runs the batcher for `frames` frames; returns the loose indices of the last.
    std::vector<std::size_t> Run(StaticBatcher& batcher, std::uint64_t frames) {
        std::vector<std::size_t> loose;
        for (std::uint64_t i = 0; i < frames; ++i) {
            // The number goes up before each update and carries on between calls, so running 5
            // frames and then 2 passes 1 to 7.
            batcher.Update(items, ++frame, loose);
        }
        return loose;
    }

    MeshPtr mesh;
    Material materials[4];
    std::vector<DrawItem> items;
    std::uint64_t frame = 0;
};

TEST(StaticBatcher, StillPiecesMergeIntoOneBatchPerMaterialOnceSettled) {
    Pieces pieces;
    for (int i = 0; i < 60; ++i) {
        pieces.Add(i % 3, {static_cast<float>(i), 0.0f, 10.0f});
    }
    StaticBatcher batcher;
    EXPECT_EQ(pieces.Run(batcher, StaticBatcher::kSettleFrames - 1).size(), 60u) << "not settled yet";
    EXPECT_TRUE(batcher.batches().empty());

    // Two more frames bring the total to kSettleFrames + 1, the same count the other tests use to
    // get settled batches.
    EXPECT_TRUE(pieces.Run(batcher, 2).empty());
    ASSERT_EQ(batcher.batches().size(), 3u);
    for (const auto& [id, batch] : batcher.batches()) {
        // 60 pieces over 3 materials make 20 per batch, and at 3 vertices and 3 indices each that
        // is 60 of both.
        EXPECT_EQ(batch.memberCount, 20u);
        EXPECT_EQ(batch.vertices.size(), 60u);
        EXPECT_EQ(batch.indices.size(), 60u);
    }
    // Geometry is in world space: piece 3 (material 0) starts at x = 3.
    const StaticBatcher::Batch& first = batcher.batches().begin()->second;
    // Piece 3 is the second of its material after piece 0, so its vertices begin at index 3.
    EXPECT_FLOAT_EQ(first.vertices[3].position[0], 3.0f);
    EXPECT_FLOAT_EQ(first.vertices[3].position[2], 10.0f);

    // Nothing changes: nothing is rebuilt.
    const std::size_t rebuilds = batcher.rebuilds();
    pieces.Run(batcher, 100);
    EXPECT_EQ(batcher.rebuilds(), rebuilds);
}

TEST(StaticBatcher, ASecondLookInTheSameFrameChangesNothing) {
    // A camera drawn from an update and the render step both ask in one frame.
    Pieces pieces;
    pieces.Add(0, {0, 0, 0});
    pieces.Add(0, {1, 0, 0});
    StaticBatcher batcher;
    std::vector<std::size_t> loose;
    // Counts frames by hand because Run would give the second update a new number.
    for (std::uint64_t frame = 1; frame <= StaticBatcher::kSettleFrames + 1; ++frame) {
        batcher.Update(pieces.items, frame, loose);
        batcher.Update(pieces.items, frame, loose);
    }
    EXPECT_TRUE(loose.empty());
    ASSERT_EQ(batcher.batches().size(), 1u);
    // Both pieces settle together, so one rebuild covers them and the repeated updates add none.
    EXPECT_EQ(batcher.rebuilds(), 1u);
}

TEST(StaticBatcher, APieceThatMovesLeavesItsBatchAtOnceAndComesBackWhenStill) {
    Pieces pieces;
    for (int i = 0; i < 4; ++i) {
        pieces.Add(0, {static_cast<float>(i), 0.0f, 0.0f});
    }
    StaticBatcher batcher;
    pieces.Run(batcher, StaticBatcher::kSettleFrames + 1);
    ASSERT_EQ(batcher.batches().size(), 1u);
    // Kept to show that the same batch gets a higher revision once a member leaves it.
    const std::uint64_t revision = batcher.batches().begin()->second.revision;

    pieces.Move(2, {2.0f, 1.0f, 0.0f});
    const auto loose = pieces.Run(batcher, 1);
    ASSERT_EQ(loose, std::vector<std::size_t>{2});
    ASSERT_EQ(batcher.batches().size(), 1u);
    EXPECT_EQ(batcher.batches().begin()->second.memberCount, 3u);
    EXPECT_GT(batcher.batches().begin()->second.revision, revision);

    // The frame of the move plus these make kSettleFrames + 1 again, enough for the piece to
    // rejoin.
    EXPECT_TRUE(pieces.Run(batcher, StaticBatcher::kSettleFrames).empty());
    EXPECT_EQ(batcher.batches().begin()->second.memberCount, 4u);

    // A changed mesh counts as a change too.
    pieces.mesh->MarkChanged();
    // The four pieces share the mesh, so a single change sends them all back to loose.
    EXPECT_EQ(pieces.Run(batcher, 1).size(), 4u);
}

TEST(StaticBatcher, BlendedLoneAndSeparatedPiecesKeepTheirOwnDraws) {
    Pieces pieces;
    pieces.Add(3, {0, 0, 0});
    pieces.Add(3, {1, 0, 0}); // glass: drawn sorted, never merged
    pieces.Add(1, {5, 0, 0}); // the only one of its material
    pieces.Add(2, {0, 0, 0}, 0);
    pieces.Add(2, {1, 0, 0}, 0);
    pieces.Add(2, {0, 0, 0}, 4); // same material on another layer
    pieces.Add(2, {1, 0, 0}, 4);
    pieces.Add(2, {1000, 0, 0}, 4); // same again, far away: another area
    pieces.Add(2, {1001, 0, 0}, 4);
    StaticBatcher batcher;
    auto loose = pieces.Run(batcher, StaticBatcher::kSettleFrames + 1);
    // Sorted so that the check does not depend on the order in which loose pieces are reported.
    std::sort(loose.begin(), loose.end());
    EXPECT_EQ(loose, (std::vector<std::size_t>{0, 1, 2}));
    // Indices 3 and 4 on layer 0, 5 and 6 on layer 4, and 7 and 8 far away form one batch each.
    EXPECT_EQ(batcher.batches().size(), 3u);

    // A piece that is gone from the frame leaves the batch as well.
    pieces.items.pop_back();
    // Removing index 8 leaves 7 alone in its area, and a lone piece gets no batch, so three become
    // two.
    pieces.Run(batcher, 1);
    EXPECT_EQ(batcher.batches().size(), 2u);
}

} // namespace
} // namespace tolva
