#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "backend/storage/objet_stocke.h"

class BaseSql;
class LecteursSql;

// Objects on disk under "stockage/" of the data folder, with their metadata in stockage.sqlite or in
// a PostgreSQL database that several servers share (they then share the data folder, or its files).
// A file's name on disk is the hash of its bucket and name with its generation, never the name
// itself. A write puts the new file in place before the metadata points to it, so a failure leaves
// the previous object whole. Invalid names throw ErreurBackend INVALID_ARGUMENT. Threads: one at a
// time, the server's, except consulter and the contents, which any thread may call at once (the read
// connections are guarded by a mutex; the files are never changed once written).
class StockageFichiers final
{
public:
    // postgres: a conninfo, the metadata in that database instead of the data folder; horloge: the
    // server's now, which dates the objects.
    StockageFichiers(const QString& dossierDonnees,
                     const QString& postgres,
                     std::function<Horodatage()> horloge);
    ~StockageFichiers();
    StockageFichiers(const StockageFichiers&) = delete;
    StockageFichiers& operator=(const StockageFichiers&) = delete;

    // Refuses an empty name, a name over 1024 bytes, a leading "/", a "." or ".." segment, an empty
    // segment, a backslash or a control character.
    static void validerNom(const QString& nom);

    // Creates or replaces the object; a replaced object keeps its download tokens.
    ObjetStocke ecrire(const QString& bucket,
                       const QString& nom,
                       const QByteArray& contenu,
                       const DescriptionObjet& description);
    std::optional<ObjetStocke> lire(const QString& bucket, const QString& nom);
    // As lire, through a read connection of its own: the last object committed.
    std::optional<ObjetStocke> consulter(const QString& bucket, const QString& nom);
    QByteArray contenu(const ObjetStocke& objet) const;
    // The object's bytes; none when that generation's file is gone (replaced or deleted since it was
    // read).
    std::optional<QByteArray> contenuSiPresent(const ObjetStocke& objet) const;
    bool supprimer(const QString& bucket, const QString& nom);

    // The folder of the files and the metadata database, in the data folder.
    static constexpr QLatin1String dossierObjets{"stockage"};
    static constexpr QLatin1String baseObjets{"stockage.sqlite"};
    // The name on disk, in dossierObjets, of an object's generation.
    static QString nomFichierObjet(const QString& bucket, const QString& nom, qint64 generation);

    // The token is one of the object's download tokens.
    static bool jetonValide(const ObjetStocke& objet, const QString& jeton);

private:
    QString cheminFichier(const ObjetStocke& objet) const;
    void enregistrer(const ObjetStocke& objet);

    QString m_dossierObjets;
    std::unique_ptr<BaseSql> m_base;
    std::unique_ptr<LecteursSql> m_lecteurs; // those of consulter
    std::function<Horodatage()> m_horloge;
};
