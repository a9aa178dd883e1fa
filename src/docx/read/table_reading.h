// A table being read: its properties first, then its rows, possibly from
// several slices of a large body, then the finished block.
#pragma once

#include "model/model.h"

#include <memory>
#include <utility>
#include <vector>

namespace docx {

struct table_reading {
    std::unique_ptr<table> t;
    std::vector<long long> grid_cols;
    long long grid_total = 0;
    bool fixed = false;
    std::vector<std::pair<int, int>> merge_owner;  // grid column → (row, cell) a vertical merge continues
    bool header_run = true;
};

}  // namespace docx
