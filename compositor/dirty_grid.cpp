// The dirty-cell grid: one byte per 16 x 16 cell and one flag per cell row, so that clean rows
// are skipped with a single test and clearing touches only rows that were marked.
#include "compositor/dirty_grid.h"

#include "compositor/back_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kCell = 16;

struct DirtyGrid {
    int width = 0, height = 0;
    int cellsAcross = 0, cellsDown = 0;
    std::vector<std::uint8_t> cellFlags; // row-major
    std::vector<std::uint8_t> rowFlags;  // 1: some cell of the row may be dirty
    bool anyDirty = false;
};

DirtyGrid grid;
// Kept apart from the grid: the layout outlives any one grid.
platform::Point boardOrigin;

// (x, y, x + w, y + h) cut to the client, computed wide so that huge sizes cannot wrap.
platform::Rect cutToClient(int x, int y, int w, int h) {
    const auto clamp = [](std::int64_t v, int limit) {
        return std::int32_t(std::clamp<std::int64_t>(v, 0, limit));
    };
    return {clamp(x, grid.width), clamp(y, grid.height), clamp(std::int64_t(x) + w, grid.width),
            clamp(std::int64_t(y) + h, grid.height)};
}

struct CellRange {
    int firstColumn, endColumn, firstRow, endRow; // ends exclusive
};

CellRange cellsOf(const platform::Rect& r) {
    return {r.left / kCell, (r.right + kCell - 1) / kCell, r.top / kCell,
            (r.bottom + kCell - 1) / kCell};
}

std::uint8_t* cellRow(int row) {
    return grid.cellFlags.data() + std::size_t(row) * grid.cellsAcross;
}

// The run of n cells ending before column end in row, cut to r.
platform::Rect runRect(int row, int end, int n, const platform::Rect& r) {
    const int bandTop = row * kCell;
    return {std::max((end - n) * kCell, r.left), std::max(bandTop, r.top),
            std::min(end * kCell, r.right), std::min(bandTop + kCell, r.bottom)};
}

// Visits the runs of one cell row; false when a visitor asked to stop.
bool visitRowRuns(int row, const CellRange& cells, const platform::Rect& r, DirtyRunVisitor visitor,
                  void* context) {
    const std::uint8_t* flags = cellRow(row);
    int n = 0;
    for (int column = cells.firstColumn; column <= cells.endColumn; ++column) {
        if (column < cells.endColumn && flags[column]) {
            ++n;
            continue;
        }
        if (n == 0) continue;
        const platform::Rect run = runRect(row, column, n, r);
        n = 0;
        if (!visitor(run.left, run.top, run.width(), run.height(), context)) return false;
    }
    return true;
}

} // namespace

void createDirtyGrid(int width, int height) {
    grid = {};
    grid.width = std::max(width, 0);
    grid.height = std::max(height, 0);
    grid.cellsAcross = (grid.width + kCell - 1) / kCell;
    grid.cellsDown = (grid.height + kCell - 1) / kCell;
    grid.cellFlags.assign(std::size_t(grid.cellsAcross) * grid.cellsDown, 0);
    grid.rowFlags.assign(std::size_t(grid.cellsDown), 0);
    setAllDirty();
}

void freeDirtyGrid() {
    grid = {};
}

void setAllDirty() {
    std::fill(grid.cellFlags.begin(), grid.cellFlags.end(), 1);
    std::fill(grid.rowFlags.begin(), grid.rowFlags.end(), 1);
    grid.anyDirty = true;
}

void addDirtyArea(int x, int y, int w, int h) {
    const platform::Rect r = cutToClient(x, y, w, h);
    if (r.empty()) return;
    const CellRange cells = cellsOf(r);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        grid.rowFlags[row] = 1;
        std::memset(cellRow(row) + cells.firstColumn, 1, cells.endColumn - cells.firstColumn);
    }
    grid.anyDirty = true;
}

void addDirtyRect(const platform::Rect& rect) {
    addDirtyArea(rect.left, rect.top, rect.width(), rect.height());
}

void setBoardOrigin(int x, int y) {
    boardOrigin = {x, y};
}

void addDirtyBoardArea(int x, int y, int w, int h) {
    addDirtyArea(x + boardOrigin.x, y + boardOrigin.y, w, h);
}

bool isAnyDirty() {
    return grid.anyDirty;
}

void forEachDirtyRun(int x, int y, int w, int h, DirtyRunVisitor visitor, void* context) {
    const platform::Rect r = cutToClient(x, y, w, h);
    if (r.empty()) return;
    const CellRange cells = cellsOf(r);
    for (int row = cells.firstRow; row < cells.endRow; ++row)
        if (grid.rowFlags[row] && !visitRowRuns(row, cells, r, visitor, context)) return;
}

bool dirtyBounds(const platform::Rect& rect, platform::Rect* out) {
    *out = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    forEachDirtyRun(
        rect.left, rect.top, rect.width(), rect.height(),
        [](int x, int y, int w, int h, void* context) {
            auto* bounds = static_cast<platform::Rect*>(context);
            bounds->left = std::min(bounds->left, x);
            bounds->top = std::min(bounds->top, y);
            bounds->right = std::max(bounds->right, x + w);
            bounds->bottom = std::max(bounds->bottom, y + h);
            return true;
        },
        out);
    return out->left != INT_MAX;
}

void flushDirty() {
    forEachDirtyRun(
        0, 0, grid.width, grid.height,
        [](int x, int y, int w, int h, void*) {
            addPresentRect({x, y, x + w, y + h});
            return true;
        },
        nullptr);
    for (int row = 0; row < grid.cellsDown; ++row) {
        if (!grid.rowFlags[row]) continue;
        std::memset(cellRow(row), 0, grid.cellsAcross);
        grid.rowFlags[row] = 0;
    }
    grid.anyDirty = false;
}
