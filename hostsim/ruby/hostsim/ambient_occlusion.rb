require 'zlib'

module Hostsim
  # The sibling ambient-occlusion extension as another extension sees it: a top-level module registered
  # in Sketchup.extensions that answers initializeAPI, getPresets and renderFrameStart. A render reports
  # its progress through the caller's callback over later timer ticks and writes a shading image of the
  # requested size, computed from the depth of the model as the view showed it at the request.
  module AmbientOcclusion
    STEPS = 5
    TICK = 0.05
    QUALITY_SAMPLES = [4, 8, 16, 24, 32, 16].freeze
    FAULTS = %i[answer_nil stall wrong_size early odd_reports oversized].freeze
    OVERSIZED = 16_000
    # Each held for two ticks or more, so that the caller's steps see them.
    ODD_REPORTS = [0.2, 0.2, 0.4, 0.4, Float::NAN, Float::NAN, Float::INFINITY, -Float::INFINITY, 0.1, 0.1, 0.1,
                   0.6, 0.6, 0.8, 0.8].freeze

    class << self
      # How the sibling misbehaves, so that its callers' failure paths can be driven: :answer_nil answers
      # renderFrameStart with nil, :stall reports once and then falls silent without writing, :wrong_size
      # writes an image one pixel narrower than asked, :early writes the image and reports 1.0 from inside
      # renderFrameStart, :odd_reports reports ODD_REPORTS (NaN, both infinities and a step back among
      # them) before the end, :oversized writes a small PNG of OVERSIZED x OVERSIZED pixels. nil renders
      # as it should.
      attr_reader :fault

      def fault=(value)
        value = value&.to_sym
        raise ArgumentError, "unknown sibling fault #{value}" unless value.nil? || FAULTS.include?(value)
        @fault = value
      end
    end

    # Every method here becomes a module method of the installed sibling.
    module API
      attr_reader :clients, :requests

      def initializeAPI(client_name, _options = nil)
        (@clients ||= []) << client_name.to_s
        true
      end

      def getPresets = ["#{Hostsim.app_folder}/ambient-occlusion/Soft.aop", "#{Hostsim.app_folder}/ambient-occlusion/Strong.aop"]

      # (output path, settings hash with "resolution" => [w, h], callback with call(progress, id), id).
      # Answers a job number (0 or more), or false for a request it cannot render.
      def renderFrameStart(path, settings, callback, renderer_id)
        return nil if AmbientOcclusion.fault == :answer_nil
        return false unless path.is_a?(String) && !path.empty? && settings.is_a?(Hash) && callback.respond_to?(:call)
        w, h = settings['resolution']
        return false unless w.is_a?(Integer) && h.is_a?(Integer) && w.between?(1, 16_000) && h.between?(1, 16_000)
        model = Sketchup.active_model or return false
        view = model.active_view
        job = { path: path, width: w, height: h, settings: settings.dup, callback: callback, id: renderer_id,
                setup: view.frame_setup(w.to_f / h), step: 0 }
        (@requests ||= []) << job
        if AmbientOcclusion.fault == :early
          AmbientOcclusion.write(job)
          callback.call(1.0, renderer_id)
        else
          job[:timer] = UI.start_timer(TICK, true) { AmbientOcclusion.advance(job) }
        end
        @requests.size - 1
      end

      def renderFramePause(_job = nil) = true
      def renderFrameResume(_job = nil) = true

      def renderFrameStop(job = nil)
        (@requests || []).each_with_index { |j, i| UI.stop_timer(j[:timer]) if job.nil? || job == i }
        true
      end
    end

    # Installs the sibling under a registered extension name and a top-level module name.
    def self.install(registered_name: 'Umbrant', module_name: 'Umbrant')
      sibling = Object.const_defined?(module_name) ? Object.const_get(module_name) : Object.const_set(module_name, Module.new)
      sibling.extend(API)
      extension = SketchupExtension.new(registered_name, "#{module_name}/loader")
      Sketchup.register_extension(extension, false)
      extension.hostsim_loaded!
      sibling
    end

    # Takes the sibling away again: no longer registered, its module gone.
    def self.uninstall(registered_name: 'Umbrant', module_name: 'Umbrant')
      Sketchup.extensions.hostsim_remove(registered_name)
      Object.send(:remove_const, module_name) if Object.const_defined?(module_name)
    end

    # One tick of a render: the image is written before the last report, which says 1.0. A callback
    # that answers anything but true (the caller gave the render up) ends it.
    def self.advance(job)
      job[:step] += 1
      if fault == :stall && job[:step] > 1
        UI.stop_timer(job[:timer])
        return
      end
      reports = fault == :odd_reports ? ODD_REPORTS : (1...STEPS).map { |i| i.to_f / STEPS }
      if job[:step] > reports.size
        UI.stop_timer(job[:timer])
        write(job)
        job[:callback].call(1.0, job[:id])
      else
        answer = job[:callback].call(reports[job[:step] - 1], job[:id])
        UI.stop_timer(job[:timer]) unless answer == true
      end
    end

    # A PNG of OVERSIZED x OVERSIZED black pixels, one bit each, that compresses to some 30 KB.
    def self.write_oversized(path)
      row = "\0" * (1 + OVERSIZED / 8)
      deflate = Zlib::Deflate.new(Zlib::BEST_COMPRESSION)
      data = +''
      OVERSIZED.times { data << deflate.deflate(row) }
      data << deflate.finish
      chunk = ->(type, body) { [body.bytesize].pack('N') + type + body + [Zlib.crc32(type + body)].pack('N') }
      header = [OVERSIZED, OVERSIZED, 1, 0, 0, 0, 0].pack('NNC5')
      File.binwrite(path, "\x89PNG\r\n\x1A\n".b + chunk.('IHDR', header) + chunk.('IDAT', data) + chunk.('IEND', ''))
    end

    def self.write(job)
      return write_oversized(job[:path]) if fault == :oversized

      s = job[:settings]
      w = job[:width] - (fault == :wrong_size ? 1 : 0)
      h = job[:height]
      setup = job[:setup]
      depth = Hostsim.window.render_depth(setup, w, h)
      proj = setup[1]
      perspective = proj[15].zero?
      near, far = perspective ? [proj[14] / (proj[10] - 1), proj[14] / (proj[10] + 1)] : [(proj[14] + 1) / proj[10], (proj[14] - 1) / proj[10]]
      background = (s['background_color'] || [1.0, 1.0, 1.0]).first(3).map { |c| (c.to_f * 255).round.clamp(0, 255) }
      samples = QUALITY_SAMPLES.fetch(s['quality'].to_i, 16)
      radius = [2, ([w, h].min * [s['occlusion_distance'].to_f, 0.0].max.then { |d| d.zero? ? 0.02 : [d / 100.0, 0.2].min }).round].max
      shading = Native.ambient_occlusion(depth, w, h, [near, far, perspective, radius, samples,
                                                       s.fetch('gain', 1.0).to_f, s.fetch('opacity', 1.0).to_f, background])
      if s['render_mode'] == 1
        _, _, _, colour = Hostsim.window.render_offscreen(setup, w, h, false, false)
        shading = colour.bytes.zip(shading.bytes).map { |c, a| c * a / 255 }.pack('C*')
      end
      Native.write_picture(job[:path], w, h, 3, shading)
    rescue Native::Error => e
      Hostsim.report('ambient occlusion render', e)
    end
  end
end
