# Controls, controllers, presentation, tables and interface files.
find_package(pugixml REQUIRED)
target_sources(platform_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NSCoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIAlertController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIBarButtonItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIClassRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIClassRegistryAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIDatePicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIGestureRecognizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UINavigationBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UINavigationController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UINavigationItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UINib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIPanGestureRecognizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIPasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIPickerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIProgressView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITabBarController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITableView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITapGestureRecognizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITestDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITextField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UITextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIViewController.cpp)
target_link_libraries(platform_uikit PRIVATE pugixml::pugixml)
