// The demo's QR road: the control port draws a QR request's code, and the camera stand-in reads
// it back as the scanner would.

#include "service/ControlPort.h"
#include "service/StandIn.h"

#include "platform/avfoundation/CameraFrame.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

namespace {

TEST(QrPictureTest, TheControlPortDrawsAQrRequestsCodeAsTheCameraReadsIt) {
  auto env = Environment::make();
  // The clock callback reads this variable by reference. It is never advanced, so the request
  // cannot age between being made and being drawn.
  double now = 1798761600;
  auto service = standin::StandIn::start(standin::Config::forTests([&] { return now; }));
  ASSERT_TRUE(service);
  auto control = standin::ControlPort::start(*service, 0);
  ASSERT_TRUE(control);
  httplib::Client client("127.0.0.1", control->port());
  auto made = client.Post("/qr", R"({"type":"LOGIN"})", "application/json");
  ASSERT_TRUE(made);
  // A missing field yields an empty string here, which the next assertion reports.
  const std::string code = standin::JSON::parse(made->body).value("qrCodeUUID", "");
  ASSERT_FALSE(code.empty());

  auto image = client.Get("/qr/" + code + "/image");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->status, 200);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
  auto path = env->containerPath() / "qr.png";
  std::ofstream(path, std::ios::binary) << image->body;
  auto frame = CameraFrame::fromPNG(path);
  ASSERT_TRUE(frame);
  auto codes = decodeMachineReadableCodes(*frame);
  // One picture must give exactly one code, whose text is the bare request code with nothing added
  // around it.
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0]->type(), AVMetadataObjectTypeQRCode);
  EXPECT_EQ(codes[0]->stringValue(), code);

  // An unknown code, an empty one and a path with dots in place of a code must all end in 404, not
  // in a picture.
  for (const char* unknown : {"/qr/NO-SUCH-CODE/image", "/qr//image", "/qr/../requests/image"})
    EXPECT_EQ(client.Get(unknown)->status, 404) << unknown;
}

}  // namespace
