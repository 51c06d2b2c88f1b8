#pragma once

/// The outcome of a face check.
enum class VEXAFaceResult { success, failure };
