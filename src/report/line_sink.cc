/*
 * Forwards each line a standard-output sink receives to base::PrintLine.
 */
#include "report/line_sink.h"

#include "base/output.h"

namespace tessarow::report {

void StandardOutput::Line(std::string_view line) { base::PrintLine(line); }

}  // namespace tessarow::report
