/*
 * Turns a device record into the selectable lines of the target choice and checks the chosen
 * memory against the database size. Open copies the roots and figures and builds a line for each
 * memory that has a root; Accept then reads the choice back from those lines. The database size is
 * kept apart from the record, so Open does not reset it.
 */
#include "desktop/device/TransferTarget.h"

#include <cstdio>

#include "platform/Prompt.h"

namespace tavrin {
namespace {

constexpr const char* kTargetCaption = "Mobile Tavrin Plus";

std::string Megabytes(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.3f MB", static_cast<double>(value));
  return text;
}

}  // namespace

void CTransferTargetModel::Open(const DeviceRecord* record) {
  chosenRoot_.clear();
  phoneRoot_.clear();
  cardRoot_.clear();
  cardTotal_ = cardFree_ = phoneTotal_ = phoneFree_ = 0;
  lines_.clear();
  if (record != nullptr) {
    phoneRoot_ = record->roots.phoneRoot;
    cardRoot_ = record->roots.cardRoot;
    phoneTotal_ = record->memory.phoneTotal;
    phoneFree_ = record->memory.phoneFree;
    cardTotal_ = record->memory.cardTotal;
    cardFree_ = record->memory.cardFree;
  }
  if (!phoneRoot_.empty()) {
    lines_.push_back("Phone Memory [ " + phoneRoot_ + " ] Total Memory: " + Megabytes(phoneTotal_) +
                     " Free Memory: " + Megabytes(phoneFree_));
  }
  if (!cardRoot_.empty()) {
    lines_.push_back("Memory Card [ " + cardRoot_ + " ] Total Memory: " + Megabytes(cardTotal_) +
                     " Free Memory: " + Megabytes(cardFree_));
  }
}

bool CTransferTargetModel::Accept(int index) {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) {
    ShowInformation("Please select where to transfer database", kTargetCaption);
    return false;
  }
  // The line's text decides, not its index: with no phone memory the card's line is at index 0.
  const bool phoneMemory = lines_[static_cast<size_t>(index)].rfind("Phone Memory", 0) == 0;
  chosenRoot_ = phoneMemory ? phoneRoot_ : cardRoot_;
  // Bytes become megabytes to match the record's figures: 2097152 bytes need 2.0 MB, so 1.5 free
  // is refused and exactly 2.0 is enough.
  const double needed = databaseSize_ / 1048576.0;
  const float free = phoneMemory ? phoneFree_ : cardFree_;
  if (static_cast<double>(free) < needed) {
    ShowInformation("You do not have sufficient space for transferring database", kTargetCaption);
    return false;
  }
  return true;
}

}  // namespace tavrin
