# Where the parts that Qt loads (the Designer plugin, the QML module) are installed.

include(GNUInstallDirs)

# vorlane_qt_install_dir(<variable> <PLUGINS|QML>)
# Qt's own folder of that kind relative to the prefix, as the installed Qt lays it out (on
# Debian lib/x86_64-linux-gnu/qt6/plugins and .../qt6/qml), so that with --prefix /usr a part
# lands where Qt looks for it, whatever prefix the build was configured with.
function(vorlane_qt_install_dir variable kind)
    if(QT6_INSTALL_${kind})
        set(folder ${QT6_INSTALL_${kind}})
    else()
        string(TOLOWER ${kind} name)
        set(folder ${CMAKE_INSTALL_LIBDIR}/qt6/${name})
    endif()
    set(${variable} ${folder} PARENT_SCOPE)
endfunction()

# vorlane_rpath_to_lib(<variable> <folder>)
# The RUNPATH by which a binary installed in <folder> (relative to the prefix) finds libVorlane
# from its own place; it holds under any prefix given at install time.
function(vorlane_rpath_to_lib variable folder)
    file(RELATIVE_PATH to_lib /prefix/${folder} /prefix/${CMAKE_INSTALL_LIBDIR})
    set(${variable} "$ORIGIN/${to_lib}" PARENT_SCOPE)
endfunction()
