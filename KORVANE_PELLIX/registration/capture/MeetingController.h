#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <string>

/// The video-meeting screen, made with its plain initialiser; the opener sets the meeting server
/// and the room before presenting it (both empty when not set).
/// FIXME: the probe of the server and the meeting itself; this form shows what it was given.
class MeetingController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::string domain;
  std::string meetingID;

 protected:
  std::string titleKey() const override { return "text.register.prompt.meeting.room.nav"; }
  std::vector<std::string> detailLines() const override;
};
