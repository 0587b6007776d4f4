/*
 * Keeps wallet and credit balances as integer hundredths and records their changes. A balance is
 * read from its account document once, then held in m_soldes, and debits, credits and refunds
 * start from that held value. Each change goes through ecrireSolde, which updates the held value
 * and writes the field; debits and credits then add a movement carrying the signed amount. The
 * free functions above the class turn stored or received values into hundredths and back, and
 * choose which error a bad value raises.
 */
#include "backend/functions/reseau/grand_livre.h"

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "platform/economie/app_config_frais.h"
#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

namespace
{

// The platform's wallets and credits are counted in hundredths.
constexpr int decimalesGrandLivre = 2;

[[noreturn]] void montantInvalide()
{
    throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Montant invalide."));
}

} // namespace

Centimes versCentimes(const Valeur& nombre)
{
    if (!nombre.estNombre())
        montantInvalide();
    // Both the number conversion and the range check can throw ErreurValeur, so they share one try
    // and callers meet a single kind of error.
    try {
        return MontantMineur(Nombre::depuisValeur(nombre), decimalesGrandLivre).unites();
    } catch (const ErreurValeur&) {
        montantInvalide();
    }
}

Centimes montantArgument(const Valeur& nombre)
{
    // The sign is tested after rounding, so 0.004 becomes 0 and is refused, while 0.01 becomes 1
    // and passes.
    const Centimes c = versCentimes(nombre);
    if (c <= 0)
        montantInvalide();
    return c;
}

Valeur valeurMontant(Centimes c)
{
    return MontantMineur::depuisUnites(c, decimalesGrandLivre).versValeur();
}

Centimes montantParametre(const Valeur& v)
{
    if (v.estNul())
        return 0;
    // The same conversion failure is reported as a failed precondition here, because the bad value
    // comes from stored settings and not from the caller's argument.
    try {
        return versCentimes(v);
    } catch (const ErreurFonction&) {
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Paramètres du réseau invalides."));
    }
}

Centimes montantRegle(const AppConfigFrais& regle, Centimes montant)
{
    // The rule works on decimal numbers, so the hundredths go out through their stored form and
    // the result is rounded back to hundredths.
    return versCentimes(regle.calculerFrais(Nombre::depuisValeur(valeurMontant(montant))).versValeur());
}

GrandLivre::GrandLivre(ContexteFonction& contexte)
    : m_contexte(contexte)
{
}

QString GrandLivre::champSolde(Solde solde)
{
    return solde == Solde::Wallet ? QStringLiteral("wallet_enc") : QStringLiteral("solde_credits_talvo_enc");
}

QString GrandLivre::collectionMouvements(Solde solde)
{
    return solde == Solde::Wallet ? QStringLiteral("mouvements_wallet")
                                  : QStringLiteral("mouvements_credits_talvo");
}

QString GrandLivre::nomSolde(Solde solde)
{
    return solde == Solde::Wallet ? QStringLiteral("wallet") : QStringLiteral("credits_talvo");
}

Centimes GrandLivre::solde(const QString& compte, Solde solde)
{
    // The key joins account and field, so the two balances of one account are held separately.
    const QString cle = compte + QLatin1Char('#') + champSolde(solde);
    const auto it = m_soldes.constFind(cle);
    if (it != m_soldes.constEnd())
        return *it;
    const auto document = m_contexte.lire(compte);
    if (!document && compte != compteSupraAdmin)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Compte introuvable."));
    // A missing field, like the missing super-administrator document, gives a null value and
    // counts as 0; a value that is present but unreadable stops the function instead.
    const Valeur stocke = document ? document->champs.valeur(champSolde(solde)) : Valeur();
    Centimes valeur = 0;
    if (!stocke.estNul()) {
        try {
            valeur = versCentimes(stocke);
        } catch (const ErreurFonction&) {
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Solde illisible."));
        }
    }
    m_soldes.insert(cle, valeur);
    return valeur;
}

void GrandLivre::debiter(const QString& compte,
                         Solde s,
                         Centimes montant,
                         Carte mouvement,
                         const QString& mouvementId,
                         const QString& refusInsuffisant)
{
    // The whole balance may be spent: with 5000 hundredths held, a debit of 5000 leaves 0 and one
    // of 5001 is refused before any write.
    const Centimes avant = solde(compte, s);
    if (montant > avant)
        throw ErreurFonction(CodeStatut::PreconditionEchouee, refusInsuffisant);
    ecrireSolde(compte, s, avant - montant);
    ecrireMouvement(compte, s, -montant, std::move(mouvement), mouvementId);
}

void GrandLivre::crediter(
    const QString& compte, Solde s, Centimes montant, Carte mouvement, const QString& mouvementId)
{
    // solde returns the value left by earlier changes, so two credits of 250 on 1000 write 1250,
    // then 1500.
    ecrireSolde(compte, s, solde(compte, s) + montant);
    ecrireMouvement(compte, s, montant, std::move(mouvement), mouvementId);
}

void GrandLivre::restituer(const QString& compte, Solde s, Centimes montant)
{
    ecrireSolde(compte, s, solde(compte, s) + montant);
}

bool GrandLivre::seuilRetraitAtteint(Centimes wallet)
{
    // The threshold is read on first need and kept for the life of this object, so later wallet
    // changes compare with the same value.
    if (!m_seuilRetrait) {
        const auto config = m_contexte.lire(QStringLiteral("config/reseau"));
        m_seuilRetrait = montantParametre(
            config ? config->champs.valeur(QStringLiteral("seuil_retrait_minimum_enc")) : Valeur());
    }
    // An absent threshold counts as 0, so the test above 0 is what keeps an empty wallet from
    // qualifying.
    return wallet > 0 && wallet >= *m_seuilRetrait;
}

// A balance stays within the ledger's range, below 10^13 units either way (10^15 hundredths, the bound
// of MontantMineur): a change past it is refused as an invalid amount before anything is written.
void GrandLivre::ecrireSolde(const QString& compte, Solde s, Centimes nouveau)
{
    // The conversion comes first because it can throw: a refused amount then leaves m_soldes as it
    // was.
    Valeur stocke;
    try {
        stocke = valeurMontant(nouveau);
    } catch (const ErreurValeur&) {
        montantInvalide();
    }
    const QString champ = champSolde(s);
    m_soldes.insert(compte + QLatin1Char('#') + champ, nouveau);
    Ecriture e;
    e.chemin = compte;
    e.champs.inserer(champ, std::move(stocke));
    // The mask names just the balance field, so the account's other fields are not part of this
    // write.
    e.masque = QList<CheminChamp>{CheminChamp{{champ}, champ}};
    // The flag is computed from the new balance and goes in the same write, so the two cannot
    // disagree; shops and the super-administrator's account do not get it.
    if (s == Solde::Wallet && compte.startsWith(QLatin1String("reseau/"))) {
        e.champs.inserer(champSeuilAtteint, Valeur(seuilRetraitAtteint(nouveau)));
        e.masque->append(CheminChamp{{champSeuilAtteint}, champSeuilAtteint});
    }
    // An ordinary account must still exist when written, whereas the super-administrator's
    // document may be created by this write.
    if (compte != compteSupraAdmin)
        e.precondition.genre = Precondition::Genre::Existe;
    m_contexte.ecrire(std::move(e));
}

void GrandLivre::ecrireMouvement(
    const QString& compte, Solde s, Centimes signe, Carte mouvement, const QString& mouvementId)
{
    const bool plateforme = compte == compteSupraAdmin;
    // A debit of 1250 hundredths from a shop's credits stores montant as -12.5; wallets and the
    // platform's account use montant_enc instead.
    mouvement.inserer(s == Solde::Wallet || plateforme ? QStringLiteral("montant_enc")
                                                       : QStringLiteral("montant"),
                      valeurMontant(signe));
    // The platform's two balances share one movement collection, so each entry has to say which
    // one it concerns.
    if (plateforme)
        mouvement.inserer(QStringLiteral("solde_concerne"), Valeur(nomSolde(s)));
    Ecriture e;
    e.chemin = compte + QLatin1Char('/') +
               (plateforme ? QStringLiteral("mouvements") : collectionMouvements(s)) + QLatin1Char('/') +
               mouvementId;
    e.champs = std::move(mouvement);
    const CheminChamp date{{QStringLiteral("date")}, QStringLiteral("date")};
    e.transformations.append({date, Transformation::Genre::HeureServeur, {}, {}});
    // Reusing a movement id makes the write fail instead of replacing an earlier entry, so callers
    // need a fresh id for each movement.
    e.precondition.genre = Precondition::Genre::NExistePas;
    m_contexte.ecrire(std::move(e));
}
