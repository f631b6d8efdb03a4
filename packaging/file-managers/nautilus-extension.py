"""Offers Tolvane on the context menu of one local folder in Nautilus, through nautilus-python.

The folder is handed to the desktop entry Tolvane installs, so the command is written once."""

from gi.repository import GObject, Gio, Nautilus


class TolvaneMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        if len(files) != 1:
            return []
        folder = files[0]
        # Tolvane renames in folders it can reach by path.
        if not folder.is_directory() or folder.get_uri_scheme() != "file":
            return []
        tolvane = Gio.DesktopAppInfo.new("tolvane.desktop")
        if tolvane is None:
            return []
        item = Nautilus.MenuItem(name="Tolvane::RenameFiles", label="Rename Files with Tolvane",
                                 tip="Rename the files of this folder in one batch")
        item.connect("activate", lambda _item: tolvane.launch([folder.get_location()], None))
        return [item]

    def get_background_items(self, current_folder):
        return []
