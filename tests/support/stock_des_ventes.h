#pragma once

#include <cmath>
#include <map>
#include <utility>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

// The stock documents that cover a sale's goods exactly, for the fixtures that store validated sales (the
// backend refuses a sale beyond the stock): per article of its physical lines (a line without type is
// one) and of its combinations' non-service components, the quantity asked for, held at the locations
// and in the lots its shares name. Written before the sale; after it the stock is 0.
inline QList<std::pair<QString, Carte>> stocksCouvrantLaVente(const QString& boutiqueId, const Carte& vente)
{
    struct Besoin {
        double total = 0;
        std::map<QString, double> parEmplacement;
        std::map<std::pair<QString, QString>, double> lots; // (location, lot number)
    };
    const auto nombre = [](const Valeur& v) { return v.estNombre() ? v.versReel() : 0.0; };
    const auto texte = [](const Carte& c, const char* cle) {
        const Valeur v = c.valeur(QString::fromLatin1(cle));
        return v.estTexte() ? v.versTexte() : QString();
    };
    std::map<QString, Besoin> besoins;
    const auto demander = [&](const QString& articleId, double quantite, const Liste& parts) {
        if (articleId.isEmpty())
            return;
        Besoin& b = besoins[articleId];
        b.total += quantite;
        for (const Valeur& p : parts) {
            const Carte& part = p.carte();
            const QString emplacement = texte(part, "emplacement_id");
            const double q = nombre(part.valeur(QStringLiteral("quantite")));
            b.parEmplacement[emplacement] += q;
            if (part.valeur(QStringLiteral("num_lot")).estTexte())
                b.lots[{emplacement, texte(part, "num_lot")}] += q;
        }
    };
    for (const Valeur& l : vente.valeur(QStringLiteral("lignes")).liste()) {
        const Carte& ligne = l.carte();
        const QString type = ligne.contient(QStringLiteral("type")) ? texte(ligne, "type") : QStringLiteral("physique");
        if (type == QLatin1String("physique"))
            demander(texte(ligne, "article_id"), nombre(ligne.valeur(QStringLiteral("qte"))),
                     ligne.valeur(QStringLiteral("repartition")).liste());
        else if (type == QLatin1String("combinaison"))
            for (const Valeur& c : ligne.valeur(QStringLiteral("composants_repartition")).liste())
                if (c.carte().valeur(QStringLiteral("est_service")) != Valeur(true))
                    demander(texte(c.carte(), "article_composant_id"),
                             nombre(c.carte().valeur(QStringLiteral("quantite_totale"))),
                             c.carte().valeur(QStringLiteral("repartition")).liste());
    }
    const auto valeur = [](double x) { return std::trunc(x) == x ? Valeur(qint64(x)) : Valeur(x); };
    QList<std::pair<QString, Carte>> stocks;
    for (const auto& [articleId, b] : besoins) {
        Carte parEmplacement;
        for (const auto& [emplacement, q] : b.parEmplacement)
            parEmplacement.inserer(emplacement, valeur(q));
        Liste lots;
        for (const auto& [cle, q] : b.lots)
            lots.push_back(Carte{{QStringLiteral("num_lot"), cle.second},
                                 {QStringLiteral("emplacement_id"), cle.first},
                                 {QStringLiteral("qte"), valeur(q)}});
        stocks.append({QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId),
                       Carte{{QStringLiteral("qte_totale"), valeur(b.total)},
                             {QStringLiteral("qte_disponible"), valeur(b.total)},
                             {QStringLiteral("par_emplacement"), Valeur(std::move(parEmplacement))},
                             {QStringLiteral("lots"), Valeur(std::move(lots))}}});
    }
    return stocks;
}
