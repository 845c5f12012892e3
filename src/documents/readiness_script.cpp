#include "documents/readiness_script.h"

namespace kelvaro::documents {

std::string_view readiness_script() {
    return R"js((function () {
  (async function () {
    if (document.fonts && document.fonts.ready) {
      await document.fonts.ready;
    }
    if (typeof window.prepareTessaryPdf === "function") {
      await window.prepareTessaryPdf();
    }
    await Promise.all(Array.from(document.images).map(async function (image) {
      // Printing must not meet a picture whose decoded pixels were dropped or cut down to its
      // shown size meanwhile: a synchronous picture is decoded whole when the page is painted.
      image.decoding = "sync";
      if (typeof image.decode === "function") {
        await image.decode();
      } else if (!image.complete) {
        await new Promise(function (resolve, reject) {
          image.addEventListener("load", resolve, { once: true });
          image.addEventListener("error", function () {
            reject(new Error("A document image could not load."));
          }, { once: true });
        });
      }
      if (image.naturalWidth === 0) {
        throw new Error("A document image could not load.");
      }
    }));
    void document.documentElement.scrollHeight;
    var heading = document.querySelector("h1");
    window.kvPdfTitle = document.title || (heading ? heading.textContent.replace(/\s+/g, " ").trim() : "");
    document.title = "__KV_PDF_READY__";
  })().catch(function (error) {
    var message = error && typeof error.message === "string" ? error.message : String(error);
    document.title = "__KV_PDF_ERROR__" + message;
  });
})();)js";
}

std::string_view title_restoring_script() {
    return R"js(if (typeof window.kvPdfTitle === "string") document.title = window.kvPdfTitle;)js";
}

}  // namespace kelvaro::documents
