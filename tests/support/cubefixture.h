#pragma once
// A small analysis source for the decision cube and grid tests: 2 regions, 3 suppliers, 3
// products, both types. NORTE is quoted by ALFA and BETA, SUL by BETA and GAMA; ALFA quoted
// FEIJAO at 0; SAL is quoted only by GAMA; SUL/BETA/ARROZ/1PREÇO comes twice; SUL/BETA has no
// variation row. The records are given out of order on purpose.
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "data/clientdataset.h"

namespace sup::testing {

inline const QString kNorte = QStringLiteral("001¤¤NORTE");
inline const QString kSul = QStringLiteral("002¤¤SUL");
inline const QString kAlfa = QStringLiteral("10¤¤ALFA");
inline const QString kBeta = QStringLiteral("20¤¤BETA");
inline const QString kGama = QStringLiteral("30¤¤GAMA");
inline const QString kArroz = QStringLiteral("ARROZ¤¤1¥¥0¤¤");
inline const QString kFeijao = QStringLiteral("FEIJAO¤¤2¥¥0¤¤");
inline const QString kSal = QStringLiteral("SAL¤¤3¥¥0¤¤");
inline const QString kPreco = QStringLiteral("1PREÇO");
inline const QString kVar = QStringLiteral("2% VAR.");

inline DataPacket cubeFixture()
{
    DataPacket p;
    p.fields = {{"COCREGIAO", FieldType::String, 35},   {"COCFORNECED", FieldType::String, 63},
                {"COCPRODUTO", FieldType::String, 91},  {"CONTA", FieldType::Float},
                {"ANTERIORDIME", FieldType::String, 1}, {"TIPO", FieldType::String, 7}};
    p.rows = {
        {kSul, kGama, kSal, -1.5, "A", kVar},       {kNorte, kBeta, kFeijao, 7.75, "A", kPreco},
        {kNorte, kAlfa, kArroz, 10.5, "A", kPreco}, {kSul, kBeta, kArroz, 12.0, "A", kPreco},
        {kNorte, kAlfa, kArroz, -5.0, "A", kVar},   {kNorte, kAlfa, kFeijao, 0.0, "A", kPreco},
        {kNorte, kAlfa, kFeijao, 0.0, "A", kVar},   {kNorte, kBeta, kArroz, 11.25, "A", kPreco},
        {kNorte, kBeta, kArroz, 2.5, "A", kVar},    {kNorte, kBeta, kFeijao, 1.0, "A", kVar},
        {kSul, kBeta, kArroz, 0.4, "A", kPreco},    {kSul, kGama, kArroz, 9.9, "A", kPreco},
        {kSul, kGama, kSal, 3.3, "A", kPreco},
    };
    return p;
}

// The analysis cube over a dataset: dimensions region, supplier, product, previous price, type and
// the sum of CONTA; the source puts region, supplier and type in the columns, product and previous
// price in the rows.
inline void defineAnalysisCube(ClientDataSet &ds, cube::DecisionCube &cube, cube::DecisionSource &source)
{
    cube.setDataSet(&ds);
    cube.addDimension("COCREGIAO", "Região");
    cube.addDimension("COCFORNECED", "Fornecedor");
    cube.addDimension("COCPRODUTO", "Produto");
    cube.addDimension("ANTERIORDIME", "Preço Anterior");
    cube.addDimension("TIPO", "Tipo");
    cube.addSummary("CONTA", "Conta");
    source.setCube(&cube);
    source.setLayout(QStringList{"COCREGIAO", "COCFORNECED", "TIPO"},
                     QStringList{"COCPRODUTO", "ANTERIORDIME"});
}

} // namespace sup::testing
