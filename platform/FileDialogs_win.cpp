#include "platform/FileDialogs.h"

#include "platform/PathText.h"
#include "platform/WinText_win.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QWidget>

#include <vector>

#include <shobjidl.h>
#include <windows.h>

namespace {

// Holds one reference to a COM object and releases it.
template <typename T> class Com
{
public:
    Com() = default;
    ~Com() { reset(); }
    Com(Com &&other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;

    T *operator->() const { return m_object; }
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T **out()
    {
        reset();
        return &m_object;
    }
    void **outVoid() { return reinterpret_cast<void **>(out()); }
    void reset()
    {
        if (m_object)
            m_object->Release();
        m_object = nullptr;
    }

private:
    T *m_object = nullptr;
};

// COM on this thread for as long as the dialog is up; Qt has usually set it up already.
class ComApartment
{
public:
    ComApartment() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            ::CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    HRESULT m_result;
};

std::wstring wideText(const QString &text)
{
    return text.toStdWString();
}

// The file system path of a shell item, as path bytes; nothing for a name that has no UTF-8 form
// (a lone surrogate), which the program could not give back to the file system: it goes to lost.
std::optional<QByteArray> pathOfItem(IShellItem *item, QStringList &lost)
{
    wchar_t *name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name)
        return std::nullopt;
    bool ok = false;
    const QByteArray path = pathOfWide(name, int(::wcslen(name)), &ok);
    if (!ok)
        lost << QString::fromWCharArray(name);
    ::CoTaskMemFree(name);
    if (!ok)
        return std::nullopt;
    return path;
}

Com<IShellItem> folderItem(const std::wstring &folder)
{
    Com<IShellItem> item;
    if (!folder.empty())
        ::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, item.outVoid());
    return item;
}

// The current folder, where the dialog starts when it has no folder of its own to return to:
// the folder the program was started in (the user's Documents, from the Start menu).
std::wstring currentFolder()
{
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, folder.data());
    folder.resize(got < n ? got : 0);
    return folder;
}

// The "description|pattern|..." filter as the dialog's file types; patterns stay as Windows
// reads them ("*.fpt;*.txt", "*.*"). A description without a pattern is dropped, and an empty
// filter gives no list of types.
std::vector<std::pair<std::wstring, std::wstring>> fileTypes(const QString &filter)
{
    const QStringList fields = filter.split(QLatin1Char('|'));
    std::vector<std::pair<std::wstring, std::wstring>> types;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString patterns = fields.at(i + 1).trimmed();
        if (!patterns.isEmpty())
            types.emplace_back(wideText(fields.at(i)), wideText(patterns));
    }
    return types;
}

// Windows' common item dialog, owned by the program's window.
class WindowsFileChooser final : public FileChooser
{
public:
    explicit WindowsFileChooser(FileSystem &fs) : m_qtChooser(nullptr, fs) {}

    void setOwner(QWidget *owner) override
    {
        m_owner = owner;
        m_qtChooser.setOwner(owner);
    }

    std::optional<QList<QByteArray>> choose(const FileRequest &request) override
    {
        // Off Windows' window system (the tests' offscreen platform) there is no window to own
        // a dialog of Windows: Qt's own stands in.
        if (QGuiApplication::platformName() != QLatin1String("windows"))
            return m_qtChooser.choose(request);
        ComApartment apartment;
        const bool save = request.kind == FileRequest::Save;
        Com<IFileDialog> dialog;
        if (FAILED(::CoCreateInstance(
                save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                save ? IID_IFileSaveDialog : IID_IFileOpenDialog, dialog.outVoid())))
            return m_qtChooser.choose(request);

        // The request's options and no others; file system paths only, and the current folder
        // is never changed. Not FOS_NOREADONLYRETURN: saving onto a read-only list must reach
        // the program, which then says "File access denied".
        FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
        if (request.options.testFlag(ofAllowMultiSelect))
            options |= FOS_ALLOWMULTISELECT;
        if (request.options.testFlag(ofPathMustExist))
            options |= FOS_PATHMUSTEXIST;
        if (request.options.testFlag(ofFileMustExist))
            options |= FOS_FILEMUSTEXIST;
        if (request.options.testFlag(ofOverwritePrompt))
            options |= FOS_OVERWRITEPROMPT;
        dialog->SetOptions(options);

        const auto types = fileTypes(request.filter);
        if (!types.empty()) {
            std::vector<COMDLG_FILTERSPEC> specs;
            for (const auto &[description, patterns] : types)
                specs.push_back({description.c_str(), patterns.c_str()});
            dialog->SetFileTypes(UINT(specs.size()), specs.data());
            dialog->SetFileTypeIndex(1);
        }
        const std::wstring title = wideText(request.title);
        dialog->SetTitle(title.c_str());

        // A proposed path opens its folder; a bare name is proposed in the folder the dialog
        // returns to, or at first in the current folder.
        const QString proposed = QDir::toNativeSeparators(textOfPath(request.fileName));
        const qsizetype cut = proposed.lastIndexOf(QLatin1Char('\\')) + 1;
        if (cut > 0) {
            if (const Com<IShellItem> folder = folderItem(wideText(proposed.left(cut))))
                dialog->SetFolder(folder.get());
        } else if (const Com<IShellItem> start = folderItem(currentFolder())) {
            dialog->SetDefaultFolder(start.get());
        }
        const std::wstring name = wideText(proposed.mid(cut));
        if (!name.empty())
            dialog->SetFileName(name.c_str());

        HWND owner = nullptr;
        if (m_owner && m_owner->window()->isVisible())
            owner = reinterpret_cast<HWND>(m_owner->window()->winId());
        if (FAILED(dialog->Show(owner)))
            return std::nullopt; // cancelled

        QList<QByteArray> files;
        QStringList lost;
        if (save) {
            Com<IShellItem> item;
            if (SUCCEEDED(dialog->GetResult(item.out())))
                if (const auto path = pathOfItem(item.get(), lost))
                    files << *path;
        } else {
            Com<IFileOpenDialog> open;
            Com<IShellItemArray> items;
            DWORD count = 0;
            if (SUCCEEDED(dialog->QueryInterface(IID_IFileOpenDialog, open.outVoid())) &&
                SUCCEEDED(open->GetResults(items.out())) && SUCCEEDED(items->GetCount(&count))) {
                for (DWORD i = 0; i < count; ++i) {
                    Com<IShellItem> item;
                    if (SUCCEEDED(items->GetItemAt(i, item.out())))
                        if (const auto path = pathOfItem(item.get(), lost))
                            files << *path;
                }
            }
        }
        // A name that would not come back whole is never taken silently.
        if (!lost.isEmpty())
            QMessageBox::warning(m_owner, request.title,
                                 QObject::tr("These files cannot be taken, since their names "
                                             "cannot be kept as they are:\n%1")
                                     .arg(lost.join(QLatin1Char('\n'))));
        if (files.isEmpty())
            return std::nullopt;
        return files;
    }

private:
    QWidget *m_owner = nullptr;
    QtFileChooser m_qtChooser;
};

} // namespace

std::unique_ptr<FileChooser> systemFileChooser(FileSystem &fs)
{
    return std::make_unique<WindowsFileChooser>(fs);
}
