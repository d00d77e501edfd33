#include "c_urtask.h"

#include "cduexport.h"
#include "dialogs.h"
#include "readmodel.h"
#include "vocabulary.h"

// Writes the working network as "ЦДУ" cards into "CDU.txt". Silent when it
// succeeds; a file that cannot be written, or a value the import would not
// read back, is said in one warning and the task log, and fails the
// request. A damaged table writes nothing. The main window runs it through
// mainUR as mode 7777 does, so that both check the tables alike.
void C_URtask::CDUexport()
{
    modelOfThisCall(7777);
    if (!pModel->damaged.isEmpty()) {
        // Cards of part of the network would pass for the whole of it; the
        // table store has named the file in its warning.
        for (const QString& file : pModel->damaged)
            taskLog << "Файл " + file + " поврежден, файл CDU.txt не записан";
        result = ResultNotWritten;
        return;
    }
    nUzl = pModel->nUzl;
    nVtv = pModel->nVtv;
    QString message;
    const CduWrite written = writeCduFile(*pModel, Velmor_PATH + "CDU.txt", &message);
    if (written != CduWrite::Written) {
        taskLog << message.split('\n');
        if (written == CduWrite::Refused) {
            taskLog << cduNotWritten();
            message += '\n' + cduNotWritten();
        }
        Dialogs::warning(message);
        result = ResultNotWritten;
    }
}
