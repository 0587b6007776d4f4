#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// A stock movement as read for the losses.
struct MouvementStockBrut {
    QString articleId;
    QString type;
    std::optional<QString> motif;
    double qte = 0;
    std::optional<QDateTime> horodatage;
};

// In this order.
enum class OriginePerte { casse, peremption, autre, inventaire };
inline constexpr OriginePerte originesPerte[] = {OriginePerte::casse, OriginePerte::peremption,
                                                 OriginePerte::autre, OriginePerte::inventaire};
QString libelleOriginePerte(OriginePerte origine);

struct LignePerte {
    QString articleId;
    OriginePerte origine = OriginePerte::casse;
    double qte = 0;       // always positive
    double valeurEnc = 0; // qte × the current cost price, without tax
    bool prpInconnu = false;
    std::optional<QDateTime> date;
};

struct TotalOriginePerte {
    double qte = 0;
    double valeurEnc = 0;
};

struct ResultatPertes {
    QList<LignePerte> lignes; // newest first, undated last
    double qteTotale = 0;
    double valeurTotaleEnc = 0;
    // Every origin, in the order of originesPerte, with zeros when it has no loss.
    QList<std::pair<OriginePerte, TotalOriginePerte>> parOrigine;

    TotalOriginePerte total(OriginePerte origine) const;
};

// What the losses screen loads for a period.
struct PertesPeriode {
    ResultatPertes resultat;
    QHash<QString, QString> nomsArticles; // the shop's physical articles
};

// None when the movement is no loss: a quantity of 0 or more, or a type other than a breakage or an
// inventory adjustment.
std::optional<OriginePerte>
originePerteDe(const QString& type, const std::optional<QString>& motif, double qte);
// prp: the current cost price by article id (0 when absent).
ResultatPertes calculerPertes(const QList<MouvementStockBrut>& mouvements, const QHash<QString, double>& prp);
