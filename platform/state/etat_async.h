#pragma once

#include <exception>
#include <optional>
#include <utility>

// The value of a future or stream provider: loading, data or error. Loading and error may carry the
// previous data (reload after an invalidation, failure after a first value); aDonnee() then says so and
// valeur() gives it, while enChargement() / aErreur() still tell the state.
template <typename T> class EtatAsync
{
public:
    enum class Genre { Chargement, Donnee, Erreur };

    EtatAsync() = default; // loading, no data

    static EtatAsync chargement(std::optional<T> precedent = std::nullopt)
    {
        EtatAsync e;
        e.m_donnee = std::move(precedent);
        return e;
    }
    static EtatAsync donnee(T v)
    {
        EtatAsync e;
        e.m_genre = Genre::Donnee;
        e.m_donnee = std::move(v);
        return e;
    }
    static EtatAsync erreur(std::exception_ptr erreur, std::optional<T> precedent = std::nullopt)
    {
        EtatAsync e;
        e.m_genre = Genre::Erreur;
        e.m_erreur = std::move(erreur);
        e.m_donnee = std::move(precedent);
        return e;
    }

    Genre genre() const { return m_genre; }
    bool enChargement() const { return m_genre == Genre::Chargement; }
    bool aErreur() const { return m_genre == Genre::Erreur; }
    // Data is present: the current one, or the previous one while loading or after an error.
    bool aDonnee() const { return m_donnee.has_value(); }
    const std::optional<T>& valeur() const { return m_donnee; }
    std::exception_ptr exception() const { return m_erreur; }

    // The data, or throws the error (or nothing usable while loading: std::bad_optional_access).
    const T& exiger() const
    {
        if (m_genre == Genre::Erreur) {
            std::rethrow_exception(m_erreur);
        }
        return m_donnee.value();
    }

    friend bool operator==(const EtatAsync& a, const EtatAsync& b) requires requires(const T& x) { x == x; }
    {
        return a.m_genre == b.m_genre && a.m_donnee == b.m_donnee && a.m_erreur == b.m_erreur;
    }

private:
    Genre m_genre = Genre::Chargement;
    std::optional<T> m_donnee;
    std::exception_ptr m_erreur;
};
