#include "KORVANE_PELLIX/registration/capture/MeetingController.h"

#include "KORVANE_PELLIX/core/Localization.h"

std::vector<std::string> MeetingController::detailLines() const {
  std::vector<std::string> lines;
  if (!domain.empty()) lines.push_back(domain);
  if (!meetingID.empty()) lines.push_back(localizedText("text.register.prompt.meeting.room") + ": " + meetingID);
  return lines;
}
