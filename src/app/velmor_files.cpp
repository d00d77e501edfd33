// Networks, loss archives and diagrams kept as files in folders of the
// working directory, swapped in and out through the shared chooser; and the
// network read from a "ЦДУ" card file.

#include "velmor.h"
#include "busy.h"

#include "cduimport.h"
#include "cfiledlg.h"
#include "dialogs.h"
#include "lossarchive.h"
#include "netfile.h"
#include "safefile.h"
#include "vocabulary.h"
#include "workingfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <optional>

namespace {

enum FilePurpose : int {
    SaveNet = 0,
    LoadNetFile = 1,
    CopyArxiv = 2,
    LoadArxiv = 3,
    LoadSxema = 5
};

bool readWhole(const QString& path, QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    data = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool wellFormed(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

} // namespace

void Velmor::openChooser(int purpose, int mode, const QString& dir, const QString& file,
                         bool receive)
{
    m_FilePurpose = purpose;
    m_pFileDlg->CreateList(mode, dir, file);
    // A report goes to the receiver of this request only, and only once.
    disconnect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, this, &Velmor::slot_CDlgRegimArx);
    if (receive)
        connect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, this, &Velmor::slot_FilSelected,
                Qt::UniqueConnection);
    else
        disconnect(m_pFileDlg, &CFileDlg::signalFileDialogSelected, this, &Velmor::slot_FilSelected);
    m_pFileDlg->move(400, 200);
    m_pFileDlg->show();
}

void Velmor::slot_SaveModel()
{
    if (MsgBox("Сохранить текущую модель сети?", "Сохранение модели сети"))
        return;
    openChooser(SaveNet, CFileDlg::SaveAs, Velmor_PATH + "net/", QString(), true);
}

void Velmor::slot_LoadModel()
{
    if (MsgBox("Текущая модель сети будет заменена новой. Продолжить?", "Загрузка новой модели сети"))
        return;
    // The windows are asked once the network is chosen and read.
    openChooser(LoadNetFile, CFileDlg::Load, Velmor_PATH + "net/", QString(), true);
}

void Velmor::slot_DelModel()
{
    File_DelDlg(Velmor_PATH + "net/");
}

void Velmor::slot_EmptyModel()
{
    if (MsgBox("Текущая модель сети будет заменена новой. Продолжить?", "Создание пустой модели сети"))
        return;
    // Input kept for after, not dropped: a window showing the replaced
    // files, built again as the sign ends, took no click while input was dropped.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    loadNetAsking(Velmor_PATH + "net/empty.xml");
}

bool Velmor::loadNetAsking(const QString& path)
{
    // The windows are asked once the file is read and found good; their
    // edits answered Нет go only if the network is then in place.
    std::optional<WorkingFiles::Replacing> asked;
    const bool loaded = LoadNet(path, [&asked] {
        asked.emplace(WorkingFiles::network());
        return asked->mayRun();
    });
    if (loaded)
        asked->ran();
    return loaded;
}

void Velmor::slot_SaveModelA()
{
    if (MsgBox("Сохранить текущий архив?", "Сохранение архива потерь"))
        return;
    // Copy mode copies by itself and reports nothing.
    openChooser(CopyArxiv, CFileDlg::Copy, Velmor_PATH + "arxives/", Velmor_PATH + "arxivpot.xml",
                false);
}

void Velmor::slot_LoadModelA()
{
    if (MsgBox("Текущий архив потерь будет заменен новым. Продолжить?",
               "Загрузка нового архива потерь"))
        return;
    openChooser(LoadArxiv, CFileDlg::Load, Velmor_PATH + "arxives/", Velmor_PATH + "arxivpot.xml",
                true);
}

void Velmor::slot_Save_Sxemes()
{
    File_Dlg(CFileDlg::Copy, Velmor_PATH + "sxema/", Velmor_PATH + "Sxema_base.xml");
}

void Velmor::slot_Load_Sxemes()
{
    if (MsgBox("Текущая модель сети будет заменена новой. Продолжить?", "Загрузка новой модели сети"))
        return;
    openChooser(LoadSxema, CFileDlg::Load, Velmor_PATH + "sxema/", QString(), true);
}

void Velmor::slot_Del_Sxemes()
{
    File_DelDlg(Velmor_PATH + "sxema/");
}

void Velmor::slot_FilSelected(QString name)
{
    switch (m_FilePurpose) {
    case SaveNet: {
        BusyScope busy;
        CreateNet(name);
        break;
    }
    case LoadNetFile: {
        m_pFileDlg->hide();
        bool loaded = false;
        {
            // Input kept for after, not dropped: a window showing the replaced
            // files, built again as the sign ends, took no click while input was dropped.
            BusyScope busy(BusyScope::Input::KeepForAfter);
            loaded = loadNetAsking(Velmor_PATH + "net/" + name);
        }
        // A network that did not unpack is not the current model.
        if (!loaded)
            return;
        Dialogs::information("Загружена новая модель сети", this);
        m_Model = name;
        slot_SaveTools();
        break;
    }
    case LoadArxiv:
        m_pFileDlg->hide();
        replaceWorkingFile(Velmor_PATH + "arxives/" + name, Velmor_PATH + "arxivpot.xml", true);
        break;
    case LoadSxema:
        m_pFileDlg->hide();
        replaceWorkingFile(Velmor_PATH + "sxema/" + name, Velmor_PATH + "Sxema_base.xml", false);
        break;
    default:
        break;
    }
}

void Velmor::replaceWorkingFile(const QString& path, const QString& target, bool arxiv)
{
    // Input kept for after, not dropped: a window showing the replaced
    // files, built again as the sign ends, took no click while input was dropped.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    QByteArray data;
    if (!readWhole(path, data)) {
        Dialogs::warning("Отсутствует файл -" + path);
        return;
    }
    // The working file stays as it was unless the whole copy is good.
    QStringList unreadable;
    if (arxiv) {
        // A copy with no record is an empty archive, as the program saves it;
        // records it cannot read stay in it as they are, greyed in the archive.
        ArxivRead status = ArxivRead::Ok;
        const QVector<RaionPoter> records = parseArxivXML(data, &status);
        // Another table's file would take the archive's place.
        if (status == ArxivRead::Foreign) {
            Dialogs::error(arxivForeignText(path, true));
            return;
        }
        if (status == ArxivRead::Damaged || status == ArxivRead::Missing) {
            Dialogs::error("Файл поврежден, архив не изменен -" + path);
            return;
        }
        for (const RaionPoter& r : records)
            if (r.unreadable)
                unreadable << arxivRecordName(r);
    } else if (!wellFormed(data)) {
        Dialogs::error("Файл поврежден, схема не изменена -" + path);
        return;
    }
    // The windows are asked once the copy is found good.
    WorkingFiles::Replacing asked({QFileInfo(target).fileName()});
    if (!asked.mayRun())
        return;
    if (!writeFileSafely(target, data)) {
        Dialogs::error("Невозможно создать файл -" + target);
        return;
    }
    asked.ran();
    Dialogs::information(arxiv ? "Загружен новый архив" : "Загружен новая схема", this);
    if (!unreadable.isEmpty())
        Dialogs::warning("Записи архива, которые не удалось прочитать, загружены без изменений "
                         "и показаны серым: " + unreadable.join(", "));
}

int Velmor::slot_ImportCDU()
{
    if (MsgBox("Текущая модель сети будет заменена информацией из формата ЦДУ. Продолжить?",
               "Загрузка из формата ЦДУ"))
        return 0;
    Dialogs::FileRequest request;
    request.mode = Dialogs::FileMode::Open;
    request.caption = "Открыть файл формата ЦДУ";
    request.dir = Velmor_PATH;
    request.filter = "*.txt";
    request.parent = this;
    const QString path = Dialogs::seam().fileName(request);
    if (path.isEmpty())
        return 1;
    // It reports every outcome itself.
    // Input kept for after, not dropped: a window showing the replaced
    // files, built again as the sign ends, took no click while input was dropped.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    // The windows are asked once the cards are read and found good.
    std::optional<WorkingFiles::Replacing> asked;
    if (ImportCDU(path, [&asked] {
            asked.emplace(WorkingFiles::cards());
            return asked->mayRun();
        }) == CduLoaded)
        asked->ran();
    return 0;
}
