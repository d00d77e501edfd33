/*
 * Pins the shared lists and start values of vocabulary.h, so that a dropped, moved or reworded
 * entry fails here first. One data-driven test checks the size and both ends of twelve lists, a
 * second compares several lists in full, and a third reads the scalars.
 */
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

class TestVocabulary : public QObject {
    Q_OBJECT
private slots:
    void listSizes_data();
    void listSizes();
    void contents();
    void scalarsStart();
};

// Qt Test pairs this with listSizes by the _data suffix and runs that test once per row. The
// column names and types here must match its QFETCH lines.
void TestVocabulary::listSizes_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("attrUzl") << attrUzl << 22 << "number" << "Cnt";
    QTest::newRow("attrVtv") << attrVtv << 26 << "id" << "Uoth";
    QTest::newRow("attrLin") << attrLin << 7 << "name" << "B";
    QTest::newRow("attrTR") << attrTR << 8 << "name" << "Qx";
    QTest::newRow("attrKor") << attrKor << 11 << "name" << "w3";
    QTest::newRow("attrDistrK") << attrDistrK << 13 << "d1" << "god";
    QTest::newRow("attrArx") << attrArx << 14 << "name" << "otpusk";
    QTest::newRow("U_noms") << U_noms << 11 << "6" << "500";
    QTest::newRow("U_view") << U_view << 11 << "6 кВ" << "500 кВ";
    // One entry more than U_view, because "Все" stands before the eleven voltages.
    QTest::newRow("U_spr") << U_spr << 12 << "Все" << "500 кВ";
    QTest::newRow("Period") << Period << 13 << "Январь" << "Год";
    QTest::newRow("TaskDescr") << TaskDescr << 7 << "методом средних нагрузок"
                               << "без учета транзитных перетоков";
}

void TestVocabulary::listSizes()
{
    QFETCH(QStringList, list);
    QFETCH(int, size);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // The size comes first: a failed QCOMPARE leaves the function, so first() and last() are not
    // reached on an empty list.
    QCOMPARE(list.size(), size);
    QCOMPARE(list.first(), first);
    QCOMPARE(list.last(), last);
}

void TestVocabulary::contents()
{
    // Comparing the joined text also catches two columns swapped in the middle, which matters to
    // code that fills rows by index.
    QCOMPARE(attrUzl.join(','), QString("number,name,raion,type,Unom,U,Pn,Qn,Pg,Qg,Qmin,Qmax,Gsch,"
                                        "Bsch,WPn,WQn,Q,WPg,WQg,otkl,UVN,Cnt"));
    QCOMPARE(attrVtv.join(','), QString("id,NB,NE,name,raion,KA,State,R,X,GC,BC,TR1,TR2,Unom,L,S,"
                                        "Info,L2,Info2,L3,Info3,L4,Info4,Otp,Pot,Uoth"));
    QCOMPARE(attrKor.join(','), QString("name,raion,urab,otkl,S,konstr,dl,npl,w1,w2,w3"));
    QCOMPARE(attrArx.join(','), QString("name,id,unom,pot_lin,pot_tr,pot_nagr,pot_xx,pot_iz,"
                                        "pot_kor,potx_sum,pot_sum,postup,p_sob,otpusk"));
    QCOMPARE(U_noms.join(','), QString("6,10,15,20,35,66,110,150,220,330,500"));
    // The three voltage lists run in step, U_spr shifted by one: for i = 0, "6" gives "6 кВ" in
    // U_view[0] and U_spr[1]; for i = 10, "500 кВ" stands in U_spr[11].
    for (int i = 0; i < U_view.size(); ++i) {
        QCOMPARE(U_view[i], U_noms[i] + " кВ");
        QCOMPARE(U_spr[i + 1], U_view[i]);
    }
    QCOMPARE(Period[12], QString("Год"));
    QCOMPARE(TaskDescr[2], QString("по расчетным схемам (метод 1)"));
    QCOMPARE(TaskDescr[4], QString("с учетом отключений оборудования"));
    QCOMPARE(TaskDescr[5], QString("с учетом реверсивных перетоков"));
}

// Slots run in the order declared, so the ones before this must leave these values alone.
void TestVocabulary::scalarsStart()
{
    QCOMPARE(NaviW, 500);
    QCOMPARE(RaionKor, 6);
    QCOMPARE(m_iScale, 1.0);
    QCOMPARE(pTaskPot, 0);
    QCOMPARE(TmRas, 0);
    QVERIFY(OS.isEmpty());
    QCOMPARE(VelmorVersion, QString("V1.05.25"));
}

VELMOR_TEST_MAIN_CORE(TestVocabulary)
#include "tst_vocabulary.moc"
