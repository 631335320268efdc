#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// What one run's tool may read besides the system's folders, worked out in the parent: its own
// folder, the media file, and the media's folder where that is safe (see mediaFolderMayBeRead).
// The media file and its folder are opened here, once, and the child hands the same descriptors
// to Landlock: what was checked is what the rules name, whatever is renamed or linked in between.
class RunPaths
{
public:
    // At most this many files of the media's folder are readable to the tool, so that a run in a
    // large folder starts at once; a playlist's segments or an image sequence are far fewer.
    static constexpr int MediaFolderFileLimit = 4096;

    RunPaths(const QString &toolPath, const QString &mediaPath);
    ~RunPaths();

    RunPaths(const RunPaths &) = delete;
    RunPaths &operator=(const RunPaths &) = delete;

    // The tool's folder, and the one that a link to the tool leads to; empty where there is none.
    const char *toolFolder() const { return m_toolFolder.constData(); }
    const char *toolTargetFolder() const { return m_toolTargetFolder.constData(); }
    // Descriptors (O_PATH) of the media file and its folder; -1 where either stays closed.
    int media() const { return m_media; }
    int mediaFolder() const { return m_mediaFolder; }
    // The folder's files that the tool may read, by their paths in it, each ended by a NUL.
    std::string_view folderFiles() const { return {m_folderFiles.constData(), std::size_t(m_folderFiles.size())}; }

private:
    QByteArray m_toolFolder;
    QByteArray m_toolTargetFolder;
    int m_media = -1;
    int m_mediaFolder = -1;
    QByteArray m_folderFiles;
};
