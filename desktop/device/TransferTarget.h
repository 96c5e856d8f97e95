#pragma once
// What the target dialog knows and decides: the memories of the chosen
// phone with their total and free megabytes, and whether the memory picked
// has room for the database. The Qt dialog (CTransferTargetDlg) shows the
// lines and asks Accept when OK is pressed.
#include <functional>
#include <string>
#include <vector>

#include "desktop/device/DeviceRecord.h"

namespace tavrin {

class CTransferTargetModel {
 public:
  // Size of the database to transfer, in bytes; set before Open.
  void SetDatabaseSize(double bytes) { databaseSize_ = bytes; }
  // Takes the roots and figures of the record (none: nothing to offer).
  void Open(const DeviceRecord* record);
  // "Phone Memory [ C: ] Total Memory: 64.000 MB Free Memory: 63.500 MB",
  // then the memory card's line; the first is selected when the dialog opens.
  const std::vector<std::string>& Lines() const { return lines_; }
  // OK with the line at index (-1 none) selected: true when the dialog may
  // close; otherwise the reason has been shown and it stays.
  bool Accept(int index);
  // The chosen memory's root, after Accept returned true.
  const std::string& GetTargetRoot() const { return chosenRoot_; }

 private:
  std::string chosenRoot_;
  std::string cardRoot_;
  std::string phoneRoot_;
  float cardTotal_ = 0;
  float cardFree_ = 0;
  float phoneTotal_ = 0;
  float phoneFree_ = 0;
  std::vector<std::string> lines_;
  double databaseSize_ = 0;
};

// Shows the target dialog over the model; true when it closed with OK. The
// Qt library supplies the real one; tests script it.
using TransferTargetChooser = std::function<bool(CTransferTargetModel& model)>;

}  // namespace tavrin
