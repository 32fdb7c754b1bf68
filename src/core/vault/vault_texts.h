#pragma once
// The texts with which the session vault answers a page. They reach the page unchanged as the
// rejection of its request, so they are kept here once, exactly as the page sees them.

namespace vrel::vault {

inline constexpr char VAULT_UNAVAILABLE[] = "Cofre indisponível";
inline constexpr char VAULT_FILE_UNAVAILABLE[] = "Cofre da sessão indisponível";
inline constexpr char VAULT_ACCESS_FAILED[] = "Não foi possível acessar o cofre da sessão Windows";
inline constexpr char SESSION_INVALID[] = "Sessão inválida";
inline constexpr char VAULT_FORMAT_INVALID[] = "Formato inválido no cofre";
inline constexpr char SESSION_ITEMS_INVALID[] = "Itens da sessão inválidos";
inline constexpr char SESSION_TOO_LARGE[] = "Sessão excede o limite";
inline constexpr char SESSION_NOT_READ[] = "A sessão mudou. Leia a sessão antes de salvar.";
inline constexpr char SESSION_CHANGED_ELSEWHERE[] = "A sessão foi atualizada em outra aba. Tente novamente.";
inline constexpr char SESSION_NOT_SAVED[] = "Não foi possível salvar a sessão";
inline constexpr char SESSION_NOT_CLEARED[] = "Não foi possível encerrar a sessão Windows";

} // namespace vrel::vault
