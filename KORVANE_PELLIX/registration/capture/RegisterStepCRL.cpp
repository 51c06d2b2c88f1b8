#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"

#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"

std::vector<std::string> RegisterStepCRL::detailLines() const {
  return {RegistrationHelper::shared()->navigationTitle()};
}
