#pragma once

/// The mandatory rows of the final registration form; the raw value is the row's index in its
/// section.
enum class MandatoryType { username = 0, fullname = 1, dob = 2, gender = 3, idNumber = 4, placeOfResidence = 5 };
