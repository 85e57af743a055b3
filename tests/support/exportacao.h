#pragma once
// Test support for the export as a person uses it: the save dialog filled, and a grid compared
// with the files it was exported to (read back through planilha.h).
#include "support/planilha.h"

#include "data/clientdataset.h"
#include "framework/dbgrid.h"
#include "framework/promptscript.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace sup::test {

// The export's save dialog filled as a person does: the CSV type picked when the file is a
// .csv, the name typed without its suffix (the dialog adds the type's), "Salvar" clicked.
inline void salvaExportacao(sup::PromptScript &script, const QString &arquivo)
{
    script.modal(QStringLiteral("dlgExportar"), [arquivo](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        const QFileInfo info(arquivo);
        auto *tipos = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(tipos, nullptr);
        EXPECT_EQ(tipos->currentText(), QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"));
        if (info.suffix() == QLatin1String("csv")) {
            tipos->setFocus();
            QTest::keyClick(tipos, Qt::Key_Down);
            EXPECT_TRUE(tipos->currentText().startsWith(QStringLiteral("CSV")));
        }
        auto *nome = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nome, nullptr);
        dlg->setDirectory(info.absolutePath());
        nome->setFocus();
        QTest::keyClicks(nome, info.completeBaseName());
        if (nome->completer() && nome->completer()->popup()->isVisible())
            QTest::keyClick(nome->completer()->popup(), Qt::Key_Escape);
        auto *botoes = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_NE(botoes, nullptr);
        QTest::mouseClick(botoes->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
}

} // namespace sup::test

namespace sup::test {

// Every shown column and row of a grid against its export, in the grid's order: the captions
// as the header row; in the CSV the texts the grid shows; in the XLSX numbers and dates as
// values with the field's format, texts as texts. Returns how many rows were compared.
inline int confereGradeExportada(sup::DBGrid *g, const QJsonObject &xlsx, const QJsonObject &csv)
{
    sup::ClientDataSet *ds = g->dataSet();
    QAbstractItemModel *m = g->model();
    QList<int> colunas;
    for (int v = 0; v < g->horizontalHeader()->count(); ++v)
        if (!g->isColumnHidden(g->horizontalHeader()->logicalIndex(v)))
            colunas << g->horizontalHeader()->logicalIndex(v);
    const QJsonArray linhasXlsx = xlsx.value(QStringLiteral("rows")).toArray();
    const QJsonArray linhasCsv = csv.value(QStringLiteral("rows")).toArray();
    EXPECT_EQ(linhasXlsx.size(), m->rowCount() + 1);
    EXPECT_EQ(linhasCsv.size(), m->rowCount() + 1);
    EXPECT_TRUE(csv.value(QStringLiteral("bom")).toBool());
    EXPECT_EQ(xlsx.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
    for (int i = 0; i < colunas.size(); ++i) {
        const QString titulo = m->headerData(colunas.at(i), Qt::Horizontal).toString();
        EXPECT_EQ(celula(xlsx, 0, i).value(QStringLiteral("v")).toString(), titulo);
        EXPECT_EQ(textoCsv(csv, 0, i), titulo);
    }
    int linhas = 0;
    for (int r = 0; r < m->rowCount() && r + 1 < linhasXlsx.size() && r + 1 < linhasCsv.size();
         ++r, ++linhas) {
        const sup::ClientDataSet::ActiveRow ativa(*ds, r);
        for (int i = 0; i < colunas.size(); ++i) {
            const QString texto = m->data(m->index(r, colunas.at(i))).toString();
            EXPECT_EQ(textoCsv(csv, r + 1, i), texto) << "row " << r << " column " << i;
            const QJsonObject x = celula(xlsx, r + 1, i);
            const sup::Field *f = ds->findField(g->column(colunas.at(i)).fieldName);
            if (!f) { // a column the grid paints itself: an empty cell
                EXPECT_TRUE(x.value(QStringLiteral("v")).isNull()) << "row " << r << " column " << i;
                continue;
            }
            const QString onde = QStringLiteral("row %1 field %2").arg(r).arg(f->fieldName());
            if (f->isNull() || (f->dataType() == sup::FieldType::DateTime && f->asDateTime().isZero()) ||
                (texto.isEmpty() && (f->onGetText || f->dataType() == sup::FieldType::String ||
                                     f->dataType() == sup::FieldType::FixedString))) {
                EXPECT_TRUE(x.value(QStringLiteral("v")).isNull()) << onde.toStdString();
            } else if (f->onGetText || f->dataType() == sup::FieldType::String ||
                       f->dataType() == sup::FieldType::FixedString) {
                EXPECT_EQ(x.value(QStringLiteral("t")).toString(), QStringLiteral("s")) << onde.toStdString();
                EXPECT_EQ(x.value(QStringLiteral("v")).toString(), texto) << onde.toStdString();
            } else if (f->dataType() == sup::FieldType::DateTime) {
                EXPECT_EQ(x.value(QStringLiteral("t")).toString(), QStringLiteral("d")) << onde.toStdString();
                const QDateTime quando(f->asDateTime().date(), f->asDateTime().time());
                EXPECT_EQ(x.value(QStringLiteral("v")).toString().left(19),
                          quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                    << onde.toStdString();
            } else {
                EXPECT_EQ(x.value(QStringLiteral("t")).toString(), QStringLiteral("n")) << onde.toStdString();
                EXPECT_DOUBLE_EQ(x.value(QStringLiteral("v")).toDouble(), f->asFloat()) << onde.toStdString();
                EXPECT_EQ(x.value(QStringLiteral("f")).toString(),
                          !f->displayFormat().isEmpty()              ? f->displayFormat()
                          : f->dataType() == sup::FieldType::Integer ? QStringLiteral("0")
                                                                     : QStringLiteral("General"))
                    << onde.toStdString();
            }
        }
    }
    return linhas;
}

} // namespace sup::test
