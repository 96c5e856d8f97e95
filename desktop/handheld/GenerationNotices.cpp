/*
 * Gathers what the building of each record met into row lists in the report, and words those lists
 * for the user. NoteRecord is called during the pass, row by row in ascending order; the message
 * functions run afterwards and only read the report. Rows are kept from 0 and turned into numbers
 * from 1 when they are listed.
 */
#include "desktop/handheld/GenerationNotices.h"

#include <algorithm>

namespace tavrin {
namespace {

constexpr size_t kRowsListed = 20;

// "Row 3" or "Rows 3, 5 and 7 more".
std::string RowList(const std::vector<int32_t>& rows) {
  std::string list;
  for (size_t i = 0; i < rows.size() && i < kRowsListed; ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(rows[i] + 1);
  }
  // With 23 rows, the first 20 are listed and the text ends in " and 3 more".
  if (rows.size() > kRowsListed) list += " and " + std::to_string(rows.size() - kRowsListed) + " more";
  return std::string(rows.size() == 1 ? "Row " : "Rows ") + list;
}

// Lets RowList's capitalised start stand in the middle of a line; only A to Z are changed.
std::string LowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

void NoteRecord(int32_t row, const RecordNotes& notes, CTableReader& reader, GenerationReport& report) {
  if (notes.Empty()) return;
  if (!notes.cutTexts.empty()) report.longTextRows.push_back(row);
  if (!notes.unreadable.empty()) {
    // Must be tested before the push below: the empty list marks the first unreadable row, whose
    // first reason is the only one kept.
    if (report.unreadableRows.empty()) {
      const RecordNotes::Unreadable& first = notes.unreadable.front();
      report.unreadableReason =
          "Row " + std::to_string(row + 1) + ", field " + reader.GetColumnName(first.column) + ": " + first.reason;
    }
    report.unreadableRows.push_back(row);
  }
  for (const int16_t column : notes.datesOutOfRange) {
    const std::string field = reader.GetColumnName(column);
    // Entries are found by name, so columns that share a name also share one entry.
    auto entry = std::find_if(report.datesOutOfRange.begin(), report.datesOutOfRange.end(),
                              [&field](const auto& item) { return item.first == field; });
    if (entry == report.datesOutOfRange.end()) {
      report.datesOutOfRange.emplace_back(field, std::vector<int32_t>());
      // Adding an entry can move the vector's storage, so the iterator is taken anew.
      entry = report.datesOutOfRange.end() - 1;
    }
    // Two columns of the same name can both be out of range in one row. As rows arrive in
    // ascending order, comparing with the last one is enough to list the row once.
    if (entry->second.empty() || entry->second.back() != row) entry->second.push_back(row);
  }
}

std::string CutTextsMessage(const GenerationReport& report) {
  std::string text;
  if (!report.longTextRows.empty()) {
    text = RowList(report.longTextRows) +
           (report.longTextRows.size() == 1 ? " holds a text" : " hold texts") +
           " longer than 32,765 characters, the longest a handheld record takes: " +
           (report.longTextRows.size() == 1 ? "it was" : "they were") + " cut to that length.";
  }
  // Separate from the list above: those texts broke the limit for a single text, these rows the
  // limit for a whole record. A row can be in both lists.
  if (!report.cutRows.empty()) {
    if (!text.empty()) text += "\n\n";
    const bool one = report.cutRows.size() == 1;
    text += RowList(report.cutRows) +
            (one ? " was too long for a handheld record: its longest texts were cut so that the row fits."
                 : " were too long for a handheld record: their longest texts were cut so that each row fits.");
  }
  return text;
}

std::string UnreadableValuesMessage(const GenerationReport& report) {
  if (report.unreadableRows.empty()) return std::string();
  const bool one = report.unreadableRows.size() == 1;
  return RowList(report.unreadableRows) + (one ? " has" : " have") +
         " values that could not be read from the source; " + (one ? "it was" : "they were") +
         " written with those values left empty.\n\n" + report.unreadableReason;
}

std::string DatesOutOfRangeMessage(const GenerationReport& report) {
  if (report.datesOutOfRange.empty()) return std::string();
  std::string text = "A handheld database holds dates from 1904 to 2031 only; these were written as empty dates:";
  for (const auto& [field, rows] : report.datesOutOfRange) {
    text += "\nfield " + field + ": " + LowerFirst(RowList(rows));
  }
  return text;
}

}  // namespace tavrin
