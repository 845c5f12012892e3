/*
 * Rewrites a PDF in memory with qpdf. It walks every stream object and picks out unmasked 8-bit
 * image XObjects of exactly the given width and height whose colour space has a known sample
 * count. The decoded pixels of each such image go to choose: keep leaves the image, refuse fails
 * the whole call, and replace swaps in the JPEG bytes under DCTDecode with the JPEG's own size.
 * The document is then written back with neither recompression nor decoding, and any qpdf
 * exception or recorded warning becomes the failure text.
 */
#include "platform/pdf/image_streams.h"

#include "platform/pdf/printer_calls.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace kelvaro::platform {

namespace {

// Samples per pixel of an image's colour space; 0 for any we do not take apart.
int components_of(QPDFObjectHandle space) {
    // Only the two device spaces are counted by name; any other name, such as /DeviceCMYK, gives
    // 0, so the image is left alone.
    if (space.isName()) {
        if (space.getName() == "/DeviceRGB") return 3;
        if (space.getName() == "/DeviceGray") return 1;
        return 0;
    }
    // An [/ICCBased stream] array takes its count from the profile's /N, for example 3 for an RGB
    // profile; every other array gives 0.
    if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isNameAndEquals("/ICCBased")) {
        auto profile = space.getArrayItem(1);
        if (profile.isStream() && profile.getDict().getKey("/N").isInteger())
            return static_cast<int>(profile.getDict().getKey("/N").getIntValue());
    }
    return 0;
}

bool has_size(QPDFObjectHandle dict, std::uint32_t width, std::uint32_t height) {
    auto w = dict.getKey("/Width");
    auto h = dict.getKey("/Height");
    // Both keys must be integers equal to the wanted size; a missing or non-integer key rules the
    // image out.
    return w.isInteger() && h.isInteger() && w.getIntValue() == width && h.getIntValue() == height;
}

}  // namespace

Result<std::string> pdf_printer::replace_images_with_jpegs(std::string_view pdf, std::uint32_t width, std::uint32_t height,
                                              const std::function<ImageChoice(const PrintedImage&)>& choose) {
    try {
        QPDF document;
        // Warnings are only silenced here: qpdf still records them, and anyWarnings below turns
        // any of them into a failure.
        document.setSuppressWarnings(true);
        document.processMemoryFile("printed PDF", pdf.data(), pdf.size());
        for (auto& object : document.getAllObjects()) {
            if (!object.isStream()) continue;
            auto dict = object.getDict();
            if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || !has_size(dict, width, height)) continue;
            // A stencil mask holds one-bit shape data rather than colour samples, so it is
            // skipped.
            if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) continue;
            int components = components_of(dict.getKey("/ColorSpace"));
            auto bits = dict.getKey("/BitsPerComponent");
            if (components == 0 || !bits.isInteger() || bits.getIntValue() != 8) continue;
            // Generalized decoding undoes lossless filters such as Flate, giving the raw samples
            // that the size check below expects.
            auto data = object.getStreamData(qpdf_dl_generalized);
            std::string_view pixels(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            // The decoded data must be exactly width × height × components bytes; 640 × 480 RGB,
            // for example, is 921,600 bytes. Data of any other length is skipped.
            if (pixels.size() != static_cast<std::size_t>(width) * height * components) continue;
            ImageChoice choice = choose({pixels, components});
            // choose runs before the mask test, so an image it keeps is never checked for a mask;
            // only a replacement fails on one.
            if (choice.kind == ImageChoice::Kind::refuse) return fail("an image of the printed PDF was not as drawn");
            if (choice.kind == ImageChoice::Kind::keep) continue;
            // A mask or decode map made for the printed pixels would not fit the JPEG's.
            if (dict.hasKey("/SMask") || dict.hasKey("/Mask") || dict.hasKey("/Decode"))
                return fail("an image of the printed PDF carries a mask");
            // The JPEG bytes are stored as given, with /DCTDecode as the filter and no decode
            // parameters; /ColorSpace and /BitsPerComponent keep their values.
            object.replaceStreamData(std::string(choice.jpeg.bytes), QPDFObjectHandle::newName("/DCTDecode"),
                                     QPDFObjectHandle::newNull());
            // Only the pixel size changes; the content stream still maps the image to the same
            // square, so it draws at the same place and size.
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(choice.jpeg.width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(choice.jpeg.height));
        }
        // Checked after the loop, so a warning raised while reading any stream fails the call, and
        // not only one raised while reading the file's structure.
        if (document.anyWarnings()) return fail("the printed PDF has faults");
        // The writer builds the new file in memory, and its buffer is copied into the returned
        // string.
        QPDFWriter writer(document);
        writer.setOutputMemory();
        // Every other stream goes out as the print wrote it.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace kelvaro::platform
