#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "documents/save_file_dialog.h"
#include "support/temp_app_data.h"

namespace {

// The test's home folder is a fresh temporary folder, with no Documents folder in it.
TEST(SaveFolder, TheDocumentsFolderIsCreatedWhenMissing) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(QDir::homePath())) << documents.toStdString();
    ASSERT_FALSE(QFileInfo::exists(documents));
    EXPECT_EQ(proposedSaveFolder(), documents);
    EXPECT_TRUE(QFileInfo(documents).isDir());
    // A second call finds it in place.
    EXPECT_EQ(proposedSaveFolder(), documents);
}

TEST(SaveFolder, TheHomeFolderWhenDocumentsCannotBeMade) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(QFileInfo(documents).absolutePath());
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    EXPECT_EQ(proposedSaveFolder(), QDir::homePath());
    EXPECT_TRUE(QFileInfo(documents).isFile());
}

}  // namespace
