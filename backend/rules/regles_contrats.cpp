/*
 * Decides which contract documents and files a client may write. The document id picks the regime
 * first: temporary signing documents have a loose rule of their own, while a real contract goes
 * through a strict creation check and can later change only its PDF address. File uploads are
 * judged separately, by their path and content type together.
 */
#include "backend/rules/regles_contrats.h"

#include <QRegularExpression>
#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesContrats
{

namespace
{

bool texteEgal(const Carte& donnees, const QString& cle, const QString& attendu)
{
    const Valeur* v = donnees.trouver(cle);
    return v && v->estTexte() && v->versTexte() == attendu;
}

bool clesParmi(const Carte& donnees, const QSet<QString>& permis)
{
    for (const QString& cle : donnees.cles())
        if (!permis.contains(cle))
            return false;
    return true;
}

bool creationValide(const Carte& apres, const QString& uid)
{
    static const QSet<QString> champs = {QStringLiteral("rdv_id"),        QStringLiteral("modele_nom"),
                                         QStringLiteral("contenu"),       QStringLiteral("statut"),
                                         QStringLiteral("signataires"),   QStringLiteral("pdf_url"),
                                         QStringLiteral("date_creation"), QStringLiteral("appareil_id"),
                                         QStringLiteral("auteur_id"),     QStringLiteral("modif_timestamp")};
    const QStringList cles = apres.cles();
    // Comparing whole sets refuses a missing key as well as an extra one. It also guarantees that
    // signataires exists, which the pointer below relies on, as it is dereferenced without a null
    // test.
    if (QSet<QString>(cles.begin(), cles.end()) != champs ||
        !texteEgal(apres, QStringLiteral("statut"), QStringLiteral("brouillon")) ||
        !texteEgal(apres, QStringLiteral("auteur_id"), uid))
        return false;
    const Valeur* signataires = apres.trouver(QStringLiteral("signataires"));
    // Between one and four signatories are accepted; an empty list or a fifth entry refuses the
    // creation.
    if (!signataires->estListe() || signataires->liste().empty() || signataires->liste().size() > 4)
        return false;
    for (const Valeur& s : signataires->liste())
        if (!s.estCarte() || !texteEgal(s.carte(), QStringLiteral("statut"), QStringLiteral("en_attente")))
            return false;
    return true;
}

} // namespace

bool estSignatureTemporaire(const QString& documentId)
{
    // Only the end of the id is anchored, and at least one digit is needed: "c1_sig0" and
    // "c1_sig12" match, "c1_sig" and "c1_sig1_x" do not.
    static const QRegularExpression temporaire(QStringLiteral("_sig\\d+$"));
    return temporaire.match(documentId).hasMatch();
}

bool ecritureContrat(const QString& documentId,
                     const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     const QString& uid)
{
    // This must come before the contract rules, which would refuse the deletion of a signing
    // document and its short set of fields. A subset of the three fields is enough.
    if (estSignatureTemporaire(documentId)) {
        static const QSet<QString> champs = {QStringLiteral("temporaire"), QStringLiteral("signature_url"),
                                             QStringLiteral("signature_date")};
        return !apres || clesParmi(*apres, champs);
    }
    if (!apres)
        return false;
    if (!avant)
        return creationValide(*apres, uid);
    return changementsParmi(*avant, *apres, {QStringLiteral("pdf_url")});
}

bool typeFichierPermis(const QStringList& cheminSousContrats, const QString& typeContenu)
{
    // Exactly two segments, a folder and a file name; the size test also protects the index 1 used
    // below.
    if (cheminSousContrats.size() != 2)
        return false;
    // Parameters after the first semicolon are dropped, so "image/png; x=1" is compared as
    // "image/png". The comparison is case sensitive.
    const QString type = typeContenu.section(QLatin1Char(';'), 0, 0).trimmed();
    if (cheminSousContrats[1] == QLatin1String("signature.png"))
        return type == QLatin1String("image/png");
    if (cheminSousContrats[1] == QLatin1String("contrat.pdf"))
        return type == QLatin1String("application/pdf");
    return false;
}

} // namespace ReglesContrats
