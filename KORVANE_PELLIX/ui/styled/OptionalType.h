#pragma once

/// The optional rows of the final registration form; the raw value is the row's index in its
/// section.
enum class OptionalType { national = 0, ethnic = 1, religion = 2, placeOfOrigin = 3, address = 4 };
