HostsimSiblingLoaded = true
