#pragma once
// Private office profiles in the temporary folder. Every running office needs
// its own (an office started on a profile in use hands its work to the one
// already running it and ends). A profile is set up once - document lock
// files off, no document macros, no recovery or auto-save - and reused by the
// next office of this program; all are removed when the program ends. Each
// names its program in an owner file, so the folders of a program that was
// killed are removed by the next run before it makes its first.
#include <sys/types.h>

#include <string>

namespace tavrin::office {

class COfficeProfile {
 public:
  // Takes an idle profile or creates one. False (and a reason) when the
  // temporary folder cannot be written.
  bool Acquire(std::string& error);
  // Returns the profile to the idle list (the office using it has ended).
  void Release();
  ~COfficeProfile() { Release(); }

  // The folder of this profile: the profile itself is "user" below
  // ProfileUrl(); scratch files go to ScratchFolder(), the office's own
  // temporary files to TempFolder().
  const std::string& Folder() const { return folder_; }
  std::string ProfileUrl() const;
  std::string ScratchFolder() const { return folder_ + "/scratch"; }
  std::string TempFolder() const { return folder_ + "/tmp"; }

 private:
  std::string folder_;
};

// Offices still running when the program ends are killed before their
// profiles are removed.
void RegisterLiveOffice(pid_t pid);
void UnregisterLiveOffice(pid_t pid);

// "file://" URL of an absolute path, as the office reads it; empty when the
// path cannot be one.
std::string FileUrl(const std::string& absolutePath);

}  // namespace tavrin::office
