// A room's tiles: one contiguous array in the order they were added, sorted
// deepest first before drawing.
#include <cstring>

#include "foundation/memory_manager.h"
#include "world/instance_table.h"
#include "world/room.h"

namespace {

// The far edges scale the size: a tile at x 10 with width 16 and xscale 2 ends at 42, so
// ContainsOpen takes 10 up to but not 42.
float RightOf(const RoomTile& tile) { return tile.x + tile.width * tile.xscale; }
float BottomOf(const RoomTile& tile) { return tile.y + tile.height * tile.yscale; }

// The point lies in the tile, right and bottom edges excluded.
bool ContainsOpen(const RoomTile& tile, float x, float y) {
    return tile.x <= x && x < RightOf(tile) && tile.y <= y && y < BottomOf(tile);
}

// Packs a point query for the RemoveTilesWhere predicates, which take a single context pointer;
// DeleteTileAt leaves depth unused and DeleteTileLayerAt leaves foreground unused.
struct PointQuery {
    float x, y;
    float depth;
    bool foreground;
};

}  // namespace

int32_t CRoom::AddTile(const RoomTile& tile) {
    // The array grows by kTileGrowth records whenever it is full, so tile indices stay valid
    // across growth but pointers into the array do not.
    if (m_tileCount == m_tileCapacity) {
        m_tileCapacity += kTileGrowth;
        m_tiles = static_cast<RoomTile*>(MEM_REALLOC(m_tiles, sizeof(RoomTile) * static_cast<size_t>(m_tileCapacity)));
    }
    m_tiles[m_tileCount] = tile;
    // The id in the given tile is replaced by a fresh one from Tile_NextId, and the new index is
    // cached in lastTileIndex for FindTile.
    m_tiles[m_tileCount].id = Tile_NextId();
    lastTileIndex = m_tileCount++;
    return lastTileIndex;
}

int32_t CRoom::FindTile(int32_t id) {
    // The cached index is checked against the count and the id, so a stale cache after a delete or
    // a sort only costs the linear scan; a hit found by the scan becomes the new cache.
    if (lastTileIndex >= 0 && lastTileIndex < m_tileCount && m_tiles[lastTileIndex].id == id) return lastTileIndex;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].id == id) return lastTileIndex = i;
    }
    return -1;
}

int32_t CRoom::FindTileAt(float x, float y, bool foreground) {
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& tile = m_tiles[i];
        // Foreground means negative depth, so a tile at depth 0 is found only as background; the
        // first match in array order wins.
        if (ContainsOpen(tile, x, y) && (tile.depth < 0) == foreground) return lastTileIndex = i;
    }
    return -1;
}

void CRoom::DeleteTile(int32_t index) {
    if (index < 0 || index >= m_tileCount) return;
    // Shifts the later tiles down one place to keep their order; their indices each drop by one.
    memmove(&m_tiles[index], &m_tiles[index + 1], sizeof(RoomTile) * static_cast<size_t>(m_tileCount - index - 1));
    --m_tileCount;
}

// Keeps the tiles that do not match, in their order.
void CRoom::RemoveTilesWhere(bool (*match)(const RoomTile& tile, const void* context), const void* context) {
    // Stable in-place compaction: each kept tile is copied to the next kept slot in one linear
    // pass, and the capacity is not reduced.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (!match(m_tiles[i], context)) m_tiles[kept++] = m_tiles[i];
    m_tileCount = kept;
}

void CRoom::DeleteTileAt(float x, float y, bool foreground) {
    PointQuery query = {x, y, 0, foreground};
    RemoveTilesWhere(
        [](const RoomTile& tile, const void* context) {
            auto* q = static_cast<const PointQuery*>(context);
            // Here both edges are included, foreground takes depth <= 0 and background depth >= 0,
            // so a depth-0 tile under the point goes in either case; every matching tile is
            // removed, not only the first.
            bool inside = tile.x <= q->x && q->x <= RightOf(tile) && tile.y <= q->y && q->y <= BottomOf(tile);
            return inside && (q->foreground ? tile.depth <= 0 : tile.depth >= 0);
        },
        &query);
}

void CRoom::HideTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = false;
}

void CRoom::ShowTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = true;
}

void CRoom::DeleteTileLayer(float depth) {
    // The depth parameter itself serves as the predicate's context.
    RemoveTilesWhere([](const RoomTile& tile, const void* context) { return tile.depth == *static_cast<const float*>(context); },
                     &depth);
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].depth != depth) continue;
        m_tiles[i].x += dx;
        m_tiles[i].y += dy;
    }
}

int32_t CRoom::FindTileLayer(float depth, float x, float y) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth && ContainsOpen(m_tiles[i], x, y)) return lastTileIndex = i;
    return -1;
}

void CRoom::DeleteTileLayerAt(float depth, float x, float y) {
    PointQuery query = {x, y, depth, false};
    RemoveTilesWhere(
        [](const RoomTile& tile, const void* context) {
            auto* q = static_cast<const PointQuery*>(context);
            return tile.depth == q->depth && ContainsOpen(tile, q->x, q->y);
        },
        &query);
}

void CRoom::SetTileLayerDepth(float depth, float newDepth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].depth = newDepth;
}

// Insertion sort into descending depth, moving a tile up only past tiles of
// strictly smaller depth, so that tiles of equal depth keep their order.
// The check first: tiles rarely change order between frames.
void CRoom::SortTiles() {
    bool sorted = true;
    // The pre-check stops at the first tile deeper than its predecessor: depths 10, 5, 20 fail at
    // 20 and fall through to the sort, which gives 20, 10, 5.
    for (int32_t i = 1; i < m_tileCount && sorted; ++i) sorted = !(m_tiles[i].depth > m_tiles[i - 1].depth);
    if (sorted) return;
    for (int32_t i = 1; i < m_tileCount; ++i) {
        RoomTile tile = m_tiles[i];
        int32_t j = i;
        // The strict < keeps tiles of equal depth in their current order, which makes the sort
        // stable.
        while (j > 0 && m_tiles[j - 1].depth < tile.depth) {
            m_tiles[j] = m_tiles[j - 1];
            --j;
        }
        m_tiles[j] = tile;
    }
}

void CRoom::ClearTiles() {
    // Storage is released and the capacity reset, so the next AddTile allocates afresh.
    if (m_tiles != nullptr) MEM_FREE(m_tiles);
    m_tiles = nullptr;
    m_tileCount = m_tileCapacity = 0;
}
