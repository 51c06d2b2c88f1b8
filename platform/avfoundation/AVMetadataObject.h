#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Metadata object types, by the platform's raw strings.
using AVMetadataObjectType = std::string;
inline const AVMetadataObjectType AVMetadataObjectTypeQRCode = "org.iso.QRCode";
inline const AVMetadataObjectType AVMetadataObjectTypeEAN13Code = "org.gs1.EAN-13";
inline const AVMetadataObjectType AVMetadataObjectTypeEAN8Code = "org.gs1.EAN-8";
inline const AVMetadataObjectType AVMetadataObjectTypeCode128Code = "com.intermec.Code128";
inline const AVMetadataObjectType AVMetadataObjectTypePDF417Code = "org.iso.PDF417";
inline const AVMetadataObjectType AVMetadataObjectTypeAztecCode = "org.iso.Aztec";
inline const AVMetadataObjectType AVMetadataObjectTypeDataMatrixCode = "org.iso.DataMatrix";
inline const AVMetadataObjectType AVMetadataObjectTypeFace = "face";

/// Something the camera recognised. `bounds` is normalised to the picture (0 to 1, origin top left)
/// as the output delivers it; a preview layer's `transformedMetadataObject` gives layer points.
class AVMetadataObject {
 public:
  AVMetadataObject(AVMetadataObjectType type, CGRect bounds) : type_(std::move(type)), bounds_(bounds) {}
  virtual ~AVMetadataObject() = default;
  const AVMetadataObjectType& type() const { return type_; }
  CGRect bounds() const { return bounds_; }
  virtual std::shared_ptr<AVMetadataObject> copyWithBounds(CGRect bounds, const std::vector<CGPoint>& corners) const {
    (void)corners;
    return std::make_shared<AVMetadataObject>(type_, bounds);
  }

 private:
  AVMetadataObjectType type_;
  CGRect bounds_;
};

class AVMetadataMachineReadableCodeObject : public AVMetadataObject {
 public:
  AVMetadataMachineReadableCodeObject(AVMetadataObjectType type, CGRect bounds, std::optional<std::string> stringValue,
                                      std::vector<CGPoint> corners)
      : AVMetadataObject(std::move(type), bounds), stringValue_(std::move(stringValue)), corners_(std::move(corners)) {}
  /// None when the code's content is not text.
  const std::optional<std::string>& stringValue() const { return stringValue_; }
  /// The code's four corners, clockwise from top left, in the same space as `bounds`.
  const std::vector<CGPoint>& corners() const { return corners_; }
  std::shared_ptr<AVMetadataObject> copyWithBounds(CGRect bounds, const std::vector<CGPoint>& corners) const override {
    return std::make_shared<AVMetadataMachineReadableCodeObject>(type(), bounds, stringValue_, corners);
  }

 private:
  std::optional<std::string> stringValue_;
  std::vector<CGPoint> corners_;
};

class AVMetadataFaceObject : public AVMetadataObject {
 public:
  AVMetadataFaceObject(CGRect bounds, int faceID)
      : AVMetadataObject(AVMetadataObjectTypeFace, bounds), faceID_(faceID) {}
  int faceID() const { return faceID_; }
  std::shared_ptr<AVMetadataObject> copyWithBounds(CGRect bounds, const std::vector<CGPoint>&) const override {
    return std::make_shared<AVMetadataFaceObject>(bounds, faceID_);
  }

 private:
  int faceID_;
};
