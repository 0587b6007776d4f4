#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Carte;

// What the restock and expiry reminders read of an article.
struct ArticleReapproBrut {
    std::optional<QString> type;
    std::optional<QString> statut;  // infos_generales.statut
    std::optional<double> seuilMin; // config_stock.seuil_min

    static ArticleReapproBrut depuisDonnee(const Carte& donnees);
};

// What the appointment reminder reads of an appointment.
struct RdvBrutRappel {
    QString id;
    std::optional<QDateTime> date;
    QString statut; // "planifie" when absent or null, "" when not a text
    std::optional<QString> employeId;

    static RdvBrutRappel depuisDonnee(const QString& id, const Carte& donnees);
};

// The distinct candidates whose article is physical, active and has a threshold above 0.
int compterArticlesAReapprovisionner(const QStringList& candidats,
                                     const QHash<QString, ArticleReapproBrut>& articles);
// stocks: the stock documents, each with its "id". The article ids of the lots expired or within 30 days.
QSet<QString> idsArticlesCandidatsPeremption(const QList<Carte>& stocks, const QDateTime& maintenant);
// The lots expired or within 30 days of the stocks of these physical articles.
int compterLotsProchesPeremption(const QList<Carte>& stocks,
                                 const QSet<QString>& idsPhysiques,
                                 const QDateTime& maintenant);
// The distinct appointments from now to 24 hours later, planned or confirmed, of the employee when given.
int compterRdvAVenir(const QList<RdvBrutRappel>& rdvs,
                     const std::optional<QString>& employeUid,
                     const QDateTime& maintenant);
