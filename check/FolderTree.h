#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>

#include <functional>
#include <vector>

// The regular files of a folder's whole tree, one at a time, in the byte order of their paths
// below the folder: the order of `find FOLDER -type f | LC_ALL=C sort`. The folder itself is
// followed when it is a link; below it a symbolic link is passed over, unless links are followed
// (as `find -L` does: a link to a file gives the file, a link to a folder its tree, a dangling one
// nothing). Only the entries of the folders on the way down are held, a few dozen bytes each,
// so a tree of millions of files takes the memory of its widest folders.
class FolderTree
{
public:
    struct Walk
    {
        bool followLinks = false;   // -L
        bool oneFileSystem = false; // -x: no folder on another file system than the top one
    };

    struct File
    {
        QByteArray path;     // the top folder's path as given, "/" and the names below it
        qsizetype nameStart; // where the part below the top folder starts in path
        qint64 size = 0;
        quint64 device = 0;
        quint64 node = 0;
    };

    // What the walk passes over without a file of it: a folder that cannot be listed (with its
    // errno), a name that has no UTF-8 form (Windows: a lone surrogate), a folder that is one of
    // those above it (a link's loop, only where links are followed), a folder on another file
    // system (with -x).
    struct Events
    {
        std::function<void(const QByteArray &folder, int error)> unreadable;
        std::function<void(const QByteArray &path)> withoutText;
        std::function<void(const QByteArray &folder)> loop;
        std::function<void(const QByteArray &folder)> otherFileSystem;
    };

    // top must be a folder; its status is top's (links followed).
    FolderTree(FileSystem &fs, const QByteArray &top, const FileSystem::Status &status, Walk walk,
               Events events);

    // The next file into file; false once the tree is done.
    bool next(File &file);

private:
    struct Entry
    {
        QByteArray name;
        qint64 size = 0;
        quint64 device = 0;
        quint64 node = 0;
        bool folder = false;
    };
    struct Level
    {
        QByteArray path; // with its separator at the end
        std::vector<Entry> entries;
        size_t next = 0;
        quint64 device = 0;
        quint64 node = 0;
    };

    void enter(const QByteArray &path, quint64 device, quint64 node);

    FileSystem &m_fs;
    Walk m_walk;
    Events m_events;
    quint64 m_topDevice = 0;
    qsizetype m_topLength = 0;
    std::vector<Level> m_levels;
    std::vector<FileSystem::FolderEntry> m_listing; // reused for every folder
};
