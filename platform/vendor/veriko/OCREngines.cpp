/*
 * Turns grey pictures into Leptonica's form and back, and has Tesseract read them. Both recognise
 * functions borrow a language's engine from a shared cache, set it up, run it and copy the results
 * out, all under the cache's one lock. An engine is loaded on first use and then kept, so the
 * settings of one read are still on it at the next. When a model cannot be loaded, the result is
 * empty.
 */
#include "platform/vendor/veriko/OCREngines.h"

#include "platform/foundation/Environment.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <map>
#include <mutex>

namespace {

/// One Tesseract engine per language, kept for the run: loading a model is the slow part. The
/// engine is not thread-safe, hence the lock around every use.
class OCREngines {
 public:
  static std::shared_ptr<OCREngines> shared() {
    return Environment::current().shared<OCREngines>([] { return std::make_shared<OCREngines>(); });
  }
  ~OCREngines() {
    for (auto& [language, engine] : engines_)
      if (engine) engine->End();
  }

  template <class F>
  auto with(const std::string& language, F body) -> decltype(body(static_cast<tesseract::TessBaseAPI*>(nullptr))) {
    // Held until `body` returns, so reads in different languages wait for each other too. A `body`
    // that called `with` again would deadlock, as std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    // The recogniser's own threads only compete with each other for these small pictures, and
    // spin hard doing so when several processes read at once: one thread reads.
    omp_set_max_active_levels(0);
    // A new language gets a null entry here. A failed load leaves it null, so the next call tries
    // to load again.
    auto& engine = engines_[language];
    if (!engine) {
      engine = std::make_unique<tesseract::TessBaseAPI>();
      // Tesseract takes these dictionary switches only while it loads a model, so they go through
      // Init: SetVariable afterwards would come too late.
      std::vector<std::string> keys = {"load_system_dawg", "load_freq_dawg"};
      std::vector<std::string> values = {"0", "0"};
      if (language == "eng") {
        if (engine->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &keys, &values, false) != 0)
          engine.reset();
      } else if (engine->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        engine.reset();
      }
      if (engine) {
        // A picture from pixCreate carries no resolution; without this setting Tesseract would
        // estimate one itself.
        engine->SetVariable("debug_file", "/dev/null");
        engine->SetVariable("user_defined_dpi", "300");
      }
    }
    return body(engine.get());
  }

 private:
  std::mutex mutex_;  // guards engines_ and every use of an engine
  std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines_;
};

}  // namespace

PixPtr pixFromGrey(const GreyImage& image) {
  if (!image.isValid()) return nullptr;
  PixPtr pix(pixCreate(image.width, image.height, 8));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < image.height; ++y) {
    // Leptonica pads each row to whole 32-bit words, so rows are `wpl` words apart, not `width`
    // bytes: 10 pixels take 3 words, 12 bytes.
    l_uint32* line = data + size_t(y) * size_t(wpl);
    for (int x = 0; x < image.width; ++x) SET_DATA_BYTE(line, x, image.at(x, y));
  }
  return pix;
}

GreyImage greyFromPix(Pix* pix) {
  GreyImage image;
  if (!pix || pixGetDepth(pix) != 8) return image;
  image.width = int(pixGetWidth(pix));
  image.height = int(pixGetHeight(pix));
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  l_uint32* data = pixGetData(pix);
  int wpl = pixGetWpl(pix);
  for (int y = 0; y < image.height; ++y) {
    l_uint32* line = data + size_t(y) * size_t(wpl);
    for (int x = 0; x < image.width; ++x)
      image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = uint8_t(GET_DATA_BYTE(line, x));
  }
  return image;
}

std::string recogniseText(const std::string& language, Pix* pix, tesseract::PageSegMode mode, const char* whitelist) {
  return OCREngines::shared()->with(language, [&](tesseract::TessBaseAPI* api) -> std::string {
    if (!api) return "";
    api->SetPageSegMode(mode);
    // Set on every read: the empty string lifts a whitelist that an earlier read left on the
    // shared engine.
    api->SetVariable("tessedit_char_whitelist", whitelist ? whitelist : "");
    api->SetImage(pix);
    // GetUTF8Text runs the recognition itself and hands over a new[] array, which the caller must
    // delete.
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    return text ? std::string(text.get()) : std::string();
  });
}

std::vector<RecognisedSymbol> recogniseSymbols(const std::string& language, Pix* pix, tesseract::PageSegMode mode,
                                               const char* whitelist) {
  return OCREngines::shared()->with(language, [&](tesseract::TessBaseAPI* api) {
    std::vector<RecognisedSymbol> symbols;
    if (!api) return symbols;
    api->SetPageSegMode(mode);
    api->SetVariable("tessedit_char_whitelist", whitelist ? whitelist : "");
    api->SetImage(pix);
    if (api->Recognize(nullptr) == 0) {
      std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
      if (it && !it->Empty(tesseract::RIL_SYMBOL)) {
        do {
          std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
          int left = 0, top = 0, right = 0, bottom = 0;
          // `continue` in a do-while goes to its condition, so the iterator still moves on to the
          // next symbol.
          if (!text || !it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) continue;
          for (const char* c = text.get(); *c; ++c)
            if (*c != ' ') symbols.push_back({*c, left, right});
        } while (it->Next(tesseract::RIL_SYMBOL));
      }
    }
    // The iterator points into the engine's results, so it has to be finished with before they are
    // cleared.
    api->Clear();
    return symbols;
  });
}
