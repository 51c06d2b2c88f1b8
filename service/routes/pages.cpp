// The web pages the application shows in its web views: the help (FAQ), privacy and terms pages
// in each language, served as the configuration's and the contact lists' links name them.

#include "service/StandInServer.h"
#include "service/routes/Routes.h"

#include <string>

namespace standin {
namespace {

std::string page(const std::string& title, const std::string& text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title +
         "</h1><p>" + text + "</p></body></html>";
}

}  // namespace

void addPageRoutes(StandIn& standIn) {
  standIn.addPage("/en/faq", 200, "text/html; charset=utf-8",
                  page("Frequently asked questions", "How to approve a request, change the lock and send a report."));
  standIn.addPage("/vi/faq", 200, "text/html; charset=utf-8",
                  page("Câu hỏi thường gặp", "Cách xác nhận yêu cầu, đổi khoá và gửi báo cáo."));
  standIn.addPage("/en/privacy", 200, "text/html; charset=utf-8",
                  page("Privacy policy", "What the service keeps about the owner and for how long."));
  standIn.addPage("/vi/privacy", 200, "text/html; charset=utf-8",
                  page("Chính sách bảo mật", "Dịch vụ lưu gì về chủ sở hữu và trong bao lâu."));
  standIn.addPage("/en/terms", 200, "text/html; charset=utf-8",
                  page("Terms of service",
                       "You present only your own valid identity document, keep your phone, "
                       "PIN and recovery code to yourself and report a lost phone at once."));
  standIn.addPage("/vi/terms", 200, "text/html; charset=utf-8",
                  page("Điều khoản dịch vụ",
                       "Bạn chỉ dùng giấy tờ tùy thân hợp lệ của chính mình, tự giữ điện thoại, "
                       "mã PIN và mã khôi phục, và báo ngay khi mất điện thoại."));
}

}  // namespace standin
