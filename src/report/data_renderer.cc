/*
 * Both row kinds take one path: cells are built into the reused cells_ buffer, then written once.
 */
#include "report/data_renderer.h"

namespace tessarow::report {

void DataRenderer::Account(const AccountRow& row) {
  table_.Cells(row, cells_);
  WriteRow(cells_);
}

void DataRenderer::Member(const MemberRow& row) {
  table_.Cells(row, cells_);
  WriteRow(cells_);
}

}  // namespace tessarow::report
