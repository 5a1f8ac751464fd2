/*
 * Writes pictures to temporary files and checks what the preview loader makes of them: a decoded
 * image of a given size, or a refusal with an exact sentence. Real pictures come from Qt's own
 * encoders, while headers with extreme sizes are put together by hand so that no huge picture is
 * needed. A table drives the direct loader through formats, limits and damaged input. A second
 * test takes the background loader through a large photo and through paths that cannot be read as
 * files.
 */
#include "library/library_preview_image.h"

#include "support/coro.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <zlib.h>

#include <optional>
#include <variant>

namespace {

const QString kTooLarge =
    QStringLiteral("This image is too large for a quick preview. Open the original instead.");
const QString kDamaged = QStringLiteral("This image is damaged or uses an unsupported image encoding.");

QByteArray encoded(const QSize& size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is saved.
    QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

void putBe32(QByteArray& out, quint32 v) {
    // Highest byte first, as PNG wants: 13 becomes 00 00 00 0D. The shift is signed so that the
    // loop can end below zero.
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
}

// A PNG whose header announces a size but that holds no picture data.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The type letters are kept with the data because a PNG checksum covers both, but not the
    // length before them.
    QByteArray ihdr("IHDR");
    putBe32(ihdr, width);
    putBe32(ihdr, height);
    // The explicit length is needed because the bytes contain zeros, which would end a plain
    // string.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    // Two sizes of 4 bytes and 5 more bytes make 13; the type letters are not counted.
    putBe32(out, 13);
    out += ihdr;
    putBe32(out, crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size())));
    const QByteArray idat("IDAT\x78\x9c", 6);  // the start of a stream, and nothing more
    putBe32(out, 2);
    out += idat;
    putBe32(out, crc32(0, reinterpret_cast<const Bytef*>(idat.constData()), uInt(idat.size())));
    out.append("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);
    return out;
}

const QByteArray kOnePixelGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

TEST(PreviewImage, DecodesScaledWithinItsLimits) {
    QTemporaryDir dir;
    const QByteArray smallPng = encoded({100, 50}, "png");
    QByteArray padded = smallPng;
    // Fills the file up to exactly the limit, so the single byte added below is what takes it
    // over.
    padded.append(QByteArray(previewimage::kFileLimit - padded.size(), '\0'));  // ignored after the end
    QByteArray overPadded = padded + '\0';

    using Outcome = std::variant<QSize, QString>;  // the decoded size or the refusal
    const struct {
        const char* what;
        QByteArray bytes;
        // The picture is scaled to fit, keeping its shape: 4,000 by 2,000 shrinks by 0.6 to 2,400
        // by 1,200. A 300 by 228 thumbnail box doubles to 600 by 456, so a 1,500 by 3,000 photo is
        // held by its height and becomes 228 by 456.
        QSize bound;
        // For the bare headers the pixel count decides: 8,001 by 8,000 is 64,008,000 and too
        // large, while 8,000 by 8,000 is exactly 64,000,000, gets past that check and then fails
        // as damaged for want of data.
        Outcome outcome;
    } cases[] = {
        {"small pictures are never enlarged", smallPng, viewerImageBound(), QSize(100, 50)},
        {"a wide picture fits 2,400", encoded({4'000, 2'000}, "png"), viewerImageBound(),
         QSize(2'400, 1'200)},
        {"a tall photo fits a thumbnail box twice over", encoded({1'500, 3'000}, "jpeg"),
         thumbnailImageBound({300, 228}), QSize(228, 456)},
        {"bmp", encoded({40, 30}, "bmp"), viewerImageBound(), QSize(40, 30)},
        {"webp", encoded({40, 30}, "webp"), viewerImageBound(), QSize(40, 30)},
        {"gif", kOnePixelGif, viewerImageBound(), QSize(1, 1)},
        {"exactly 40 MiB", padded, viewerImageBound(), QSize(100, 50)},
        {"one byte more", overPadded, viewerImageBound(), kTooLarge},
        // The header alone decides: nothing of these is decoded.
        {"a header above 64 megapixels", pngHeaderOnly(8'001, 8'000), viewerImageBound(), kTooLarge},
        {"a wide header above 64 megapixels", pngHeaderOnly(1'000'000, 65), viewerImageBound(), kTooLarge},
        {"64 megapixels pass the header check", pngHeaderOnly(8'000, 8'000), viewerImageBound(), kDamaged},
        {"a damaged file", QByteArray("\x89PNG\r\n\x1a\nnot really"), viewerImageBound(), kDamaged},
        {"a cut-off picture", smallPng.left(40), viewerImageBound(), kDamaged},
        {"another format under a picture's name", encoded({10, 10}, "tiff"), viewerImageBound(), kDamaged},
        {"an empty file", QByteArray(), viewerImageBound(), kDamaged},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every file is called .png whatever it holds, so the jpeg, bmp, webp and gif cases pass
        // only if the format is taken from the content.
        const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before loading, so that all the bytes are on disk.
        file.close();
        Outcome got;
        try {
            got = loadPreviewImage(path, c.bound).size();
        } catch (const ImagePreviewException& error) {
            got = error.message();
        }
        // The kind of outcome is checked before its value, and an unexpected refusal is printed
        // with its sentence.
        if (std::holds_alternative<QSize>(c.outcome)) {
            ASSERT_TRUE(std::holds_alternative<QSize>(got)) << std::get<QString>(got).toStdString();
            EXPECT_EQ(std::get<QSize>(got), std::get<QSize>(c.outcome));
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(got)) << "decoded";
            EXPECT_EQ(std::get<QString>(got).toStdString(), std::get<QString>(c.outcome).toStdString());
        }
    }
}

TEST(PreviewImage, DecodesOnAWorkerAndReportsAMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("site.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded({3'000, 2'000}, "jpeg"));
    file.close();

    const QImage image = brelt::test::await(loadPreviewImageInBackground(path, viewerImageBound()));
    // Fitting 3,000 into 2,400 is a factor of 0.8, which turns the height of 2,000 into 1,600.
    EXPECT_EQ(image.size(), QSize(2'400, 1'600));
    // The picture is the photo, scaled: its top-left quarter stays yellow.
    const QColor corner = image.pixelColor(10, 10);
    // Loose bounds, since JPEG does not keep the pure yellow of 255, 255, 0 exactly.
    EXPECT_GT(corner.red(), 200);
    EXPECT_GT(corner.green(), 200);
    EXPECT_LT(corner.blue(), 60);

    // A missing file and a directory: the second path exists but cannot be read as a picture file.
    for (const QString& unreadable : {dir.filePath("gone.png"), dir.path()}) {
        EXPECT_THROW(brelt::test::await(loadPreviewImageInBackground(unreadable, viewerImageBound())),
                     FileSystemError);
    }
}

}  // namespace
