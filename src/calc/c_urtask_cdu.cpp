#include "c_urtask.h"

#include "cduexport.h"
#include "dialogs.h"
#include "readmodel.h"
#include "vocabulary.h"

// Writes the working network as "ЦДУ" cards into "CDU.txt". Silent when it
// succeeds; a file that cannot be written, or a node number no card can
// hold, is said in one warning and the task log, and fails the request of
// mode 7777. A damaged table writes nothing.
void C_URtask::CDUexport()
{
    // Within mainUR the model of this very call is already loaded; loading
    // it again would only repeat the table store's warnings.
    if (!(mode == 7777 && pModel))
        takeModel(new ReadModel(QString()));
    if (!pModel->damaged.isEmpty()) {
        // Cards of part of the network would pass for the whole of it; the
        // table store has named the file in its warning.
        for (const QString& file : pModel->damaged)
            taskLog << "Файл " + file + " поврежден, файл CDU.txt не записан";
        return;
    }
    nUzl = pModel->nUzl;
    nVtv = pModel->nVtv;
    QString message;
    if (writeCduFile(*pModel, Velmor_PATH + "CDU.txt", &message) != CduWrite::Written) {
        taskLog << message.split('\n');
        Dialogs::warning(message);
        result = ResultNotWritten;
    }
}
