#!/usr/bin/env bash
# Puts the reader into the desktop's menu for this user: a .desktop entry that starts PROGRAM in
# FOLDER, and the reader's icon. Usage: scripts/desktop.sh PROGRAM FOLDER
# Quiet; writes only what changed; never fails the caller (a machine without a desktop still
# runs the reader).
set -uo pipefail
program=${1:?usage: scripts/desktop.sh PROGRAM FOLDER}
folder=${2:?usage: scripts/desktop.sh PROGRAM FOLDER}
here=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-${HOME:-}/.local/share}
[[ $data == /* ]] || exit 0 # no home to install into

dir=$(cd "$(dirname "$program")" 2>/dev/null && pwd) || exit 0
program=$dir/$(basename "$program")
folder=$(cd "$folder" 2>/dev/null && pwd) || exit 0

# Exec takes a quoted argument (\ " ` $ escaped, % doubled) inside a string value (\ escaped).
quoted=$program
quoted=${quoted//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
quoted=${quoted//%/%%}
quoted=${quoted//\\/\\\\}
place=${folder//\\/\\\\}

changed=0
# Writes stdin to the file when its content differs (through a temporary file and a rename).
put() {
  local file=$1 tmp
  mkdir -p "$(dirname "$file")" 2>/dev/null || return 0
  tmp=$(mktemp "$file.XXXXXX" 2>/dev/null) || return 0
  cat > "$tmp"
  if cmp -s "$tmp" "$file"; then
    rm -f "$tmp"
  elif chmod 644 "$tmp" && mv -f "$tmp" "$file" 2>/dev/null; then
    changed=1
  else
    rm -f "$tmp"
  fi
}

put "$data/applications/talmaran-ebook.desktop" <<EOT
[Desktop Entry]
Type=Application
Version=1.4
Name=Talmaran Reader
Name[ru]=Электронные книги ИД «Тальмаран»
GenericName=E-book Reader
GenericName[ru]=Чтение электронных книг
Comment=Read the publisher's electronic books: contents, search, bookmarks
Comment[ru]=Чтение электронных книг издательства: оглавление, поиск, закладки
Exec="$quoted"
Path=$place
Icon=talmaran-ebook
Terminal=false
Categories=Office;Viewer;
Keywords=book;ebook;reader;книга;учебник;
StartupWMClass=ebook
EOT
put "$data/icons/hicolor/scalable/apps/talmaran-ebook.svg" < "$here/data/desktop/talmaran-ebook.svg"
put "$data/icons/hicolor/128x128/apps/talmaran-ebook.png" < "$here/data/desktop/talmaran-ebook.png"

# The menus and icon caches pick the changes up; where these tools are missing the desktop
# rescans by itself.
if (( changed )); then
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data/applications" >/dev/null 2>&1
  fi
  if command -v gtk-update-icon-cache >/dev/null && [[ -f $data/icons/hicolor/index.theme ]]; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1
  fi
fi
exit 0
