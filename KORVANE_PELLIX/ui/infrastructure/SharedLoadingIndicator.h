#pragma once

#include <memory>

class ProgressView;

/// The one circular activity view of the whole run (the approval screen's loading indicator):
/// made on first use with a zero frame, the colour `enableTextColor` and line width 3, not
/// translating its autoresizing mask. Every caller gets the same view.
std::shared_ptr<ProgressView> sharedLoadingIndicator();
