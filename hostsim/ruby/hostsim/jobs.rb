module Hostsim
  # Named jobs of sketchup-sim (`--job name:key=value,...`). Each takes the parsed arguments and returns
  # an exit status (0 or nil for success).
  module Jobs
    @jobs = {}

    def self.register(name, help, &block)
      @jobs[name.to_s] = [help, block]
    end

    def self.each(&) = @jobs.map { |name, (help, _)| [name, help] }.each(&)

    def self.run(spec)
      name, rest = spec.split(':', 2)
      raise ArgumentError, "unknown job #{name} (see --list-jobs)" unless @jobs.key?(name)
      help, block = @jobs[name]
      args = (rest || '').split(',').to_h do |pair|
        key, value = pair.split('=', 2)
        raise ArgumentError, "job #{name}: expected KEY=VALUE, got #{pair} (#{help})" unless value
        [key, value]
      end
      block.call(args)
    end

    register('run', 'run the event loop: seconds=N') { |a| Hostsim.run(Float(a.fetch('seconds', '1'))) && nil }

    register('write-image', 'render the active view offscreen: file=PATH[,width=W,height=H,antialias=1]') do |a|
      view = (Sketchup.hostsim_active or raise ArgumentError, 'no model is open').active_view
      ok = view.write_image(a.fetch('file'), Integer(a.fetch('width', view.vpwidth.to_s)),
                            Integer(a.fetch('height', view.vpheight.to_s)), a['antialias'] == '1')
      ok ? 0 : 1
    end

    register('style', 'add a style file to the active model and select it: file=PATH') do |a|
      model = Sketchup.hostsim_active or raise ArgumentError, 'no model is open'
      file = a.fetch('file')
      model.styles.add_style(file, true) or raise ArgumentError, "cannot read the style #{file}"
      Hostsim.run_until(5) { !model.active_view.hostsim_invalid? }
      0
    end

    register('scene', 'show a scene (by name) and run the loop until drawn: name=NAME') do |a|
      model = Sketchup.hostsim_active or raise ArgumentError, 'no model is open'
      page = model.pages[a.fetch('name')] or raise ArgumentError, "no scene #{a['name']}"
      model.pages.selected_page = page
      Hostsim.run_until(5) { !model.active_view.hostsim_invalid? }
      0
    end
  end
end

require_relative 'render_job'
