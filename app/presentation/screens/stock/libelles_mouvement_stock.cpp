/*
 * Turns stored movement types into a French label, a colour and a direction. Label and colour come
 * from one table, while the direction is worked out from the type's text alone, so a new type
 * needs a table row for the first two but not always for the third.
 */
#include "app/presentation/screens/stock/libelles_mouvement_stock.h"

#include <QHash>

#include "app/presentation/theme/couleurs_app.h"

namespace
{
constexpr QRgb rouge = 0xFFDC2626;
constexpr QRgb bleu = 0xFF1E3A8A;

struct StyleType {
    QString libelle;
    QRgb couleur;
};

const QHash<QString, StyleType>& styles()
{
    // Built on the first call and shared by later ones, which avoids creating QString values
    // before main starts.
    static const QHash<QString, StyleType> table{
        {QStringLiteral("entree_reception"), {QStringLiteral("Entrée (réception)"), CouleursApp::succes}},
        {QStringLiteral("entree_rapide"), {QStringLiteral("Entrée rapide"), CouleursApp::succes}},
        {QStringLiteral("annulation_vente"), {QStringLiteral("Annulation de vente"), CouleursApp::succes}},
        {QStringLiteral("sortie_vente"), {QStringLiteral("Sortie (vente)"), rouge}},
        {QStringLiteral("casse"), {QStringLiteral("Sortie (casse)"), rouge}},
        {QStringLiteral("transfert_intra"), {QStringLiteral("Transfert intra-boutique"), bleu}},
        {QStringLiteral("transfert_inter"), {QStringLiteral("Transfert inter-boutiques"), bleu}},
        {QStringLiteral("ajustement"), {QStringLiteral("Ajustement (inventaire)"), bleu}},
    };
    return table;
}
} // namespace

QString libelleTypeMouvement(const QString& type, const std::optional<QString>& motif)
{
    // The reason counts only for a breakage. One that is neither of the two below falls through to
    // the table and reads "Sortie (casse)".
    if (type == QLatin1String("casse") && motif) {
        if (*motif == QLatin1String("peremption"))
            return QStringLiteral("Sortie (péremption)");
        if (*motif == QLatin1String("autre"))
            return QStringLiteral("Sortie (autre motif)");
    }
    const auto it = styles().constFind(type);
    return it == styles().constEnd() ? type : it->libelle;
}

QRgb couleurTypeMouvement(const QString& type)
{
    const auto it = styles().constFind(type);
    return it == styles().constEnd() ? bleu : it->couleur;
}

bool mouvementEntrant(const QString& type)
{
    // A prefix test: a type beginning with "entree" but absent from the table counts as inbound,
    // yet shows its raw name in blue. Transfers and adjustments are not inbound.
    return type.startsWith(QLatin1String("entree")) || type == QLatin1String("annulation_vente");
}
