#pragma once

/// The document the owner chose for registration; no screen changes the registration client's
/// copy of it yet.
enum class VEXARegisterSelectedType { chipCccd, nonchipCccd, chipPassport, nonchipPassport, identity, noneSelected };
