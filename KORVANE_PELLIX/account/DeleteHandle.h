#pragma once

#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"

#include <memory>

class UIAlertAction;
class UITextField;
class UIViewController;

/// The confirmation before the owner's account is deleted, one per process. Accepting it opens
/// the password screen in its deletion mode, which does the deletion; cancelling only closes it.
class DeleteHandle : public PinningSSLDelegate, public std::enable_shared_from_this<DeleteHandle> {
 public:
  static std::shared_ptr<DeleteHandle> shared();

  /// The actions of the last confirmation shown.
  std::shared_ptr<UIAlertAction> saveAction;
  std::shared_ptr<UIAlertAction> cancelAction;

  /// Queued on the main queue: the confirmation, presented from `controller`, animated. Any
  /// thread.
  virtual void showDeleteOwnerAlert(const std::shared_ptr<UIViewController>& controller);
  /// The accepting action is enabled exactly when `textField` holds a text. Main thread.
  virtual void updateSaveAction(UITextField& textField);
  /// The same, as the action `textFieldDidEndEditingWithTextField:`.
  void textFieldDidEndEditing(UITextField& textField) { updateSaveAction(textField); }
};
